#!/usr/bin/env bash
# SHA256File over a 2 GiB file beside `openssl dgst -sha256` and `sha256sum`
# (file in the page cache, best of two runs each), then SHA512String on
# 1,000,000 texts of 40 characters beside a bare OpenSSL loop.
#   bench/digest.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
bin="$build/bin"
size=$((2 * 1024 * 1024 * 1024))

file="$(mktemp "${TMPDIR:-/tmp}/tolvane-digest-bench.XXXXXX")"
trap 'rm -f "$file"' EXIT
head -c "$size" /dev/urandom >"$file"
cat "$file" >/dev/null  # into the page cache

# Best wall time of two runs of a command that prints the digest first.
best_of_two() {
  local best="" t0 t1 out
  for _ in 1 2; do
    t0=$(date +%s.%N)
    out=$("$@")
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { t = b - a; if (best == "" || t < best) best = t; print best }')
  done
  echo "${out%% *} $best"
}

read -r d_ours t_ours < <(best_of_two "$bin/digest_file" "$file")
read -r d_ossl t_ossl < <(best_of_two openssl dgst -sha256 -r "$file")
read -r d_sum t_sum < <(best_of_two sha256sum "$file")

if [ "$d_ours" != "$d_ossl" ] || [ "$d_ours" != "$d_sum" ]; then
  echo "digests differ: ours $d_ours, openssl $d_ossl, sha256sum $d_sum" >&2
  exit 1
fi

mib=$((size / 1024 / 1024))
rate() { awk -v m="$mib" -v t="$1" 'BEGIN { printf "%d", m / t }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'SHA-256 of a %d MiB file (cached), best of 2:\n' "$mib"
printf '  %-22s %6.2f s  %6d MiB/s\n' "SHA256File" "$t_ours" "$(rate "$t_ours")"
printf '  %-22s %6.2f s  %6d MiB/s\n' "openssl dgst -sha256" "$t_ossl" "$(rate "$t_ossl")"
printf '  %-22s %6.2f s  %6d MiB/s\n' "sha256sum" "$t_sum" "$(rate "$t_sum")"
printf '  SHA256File / openssl: %sx (target >= 0.90x); / sha256sum: %sx (target > 1x)\n' \
  "$(ratio "$t_ossl" "$t_ours")" "$(ratio "$t_sum" "$t_ours")"
rm -f "$file"

echo
"$bin/digest_text" 1000000 3 2>/dev/null
