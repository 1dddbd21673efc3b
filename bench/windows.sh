#!/usr/bin/env bash
# tolvane-cli.exe create of 1,000,000 keys under Wine beside the Linux
# build's tolvane-cli create of the same keys (best of two each, the same
# bytes written), and the sizes of the Windows packages. Skipped, saying so,
# when there is no Windows build (make windows; WINDOWS_BUILD names it).
#   bench/windows.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
windows="${WINDOWS_BUILD:-build-windows}"
if [ ! -x "$windows/wine-run" ] || [ ! -f "$windows/bin/tolvane-cli.exe" ]; then
  echo "skipped: no Windows build in $windows (make windows)"
  exit 0
fi
work="$(mktemp -d "${TMPDIR:-/tmp}/tolvane-windows-bench.XXXXXX")"
trap 'rm -rf "$work"' EXIT
keys=1000000
awk -v n="$keys" 'BEGIN { for (k = 1; k <= n; k++) printf "K%07d-%05d-%05d\r\n", k, (k * 7919) % 100000, (k * 104729) % 100000 }' > "$work/keys.txt"

best_of_two() {  # best_of_two OUT-FILE COMMAND...: the best wall time of two runs
  local best="" t0 t1 out=$1; shift
  for _ in 1 2; do
    rm -f "$out"
    t0=$(date +%s.%N)
    "$@" > /dev/null
    t1=$(date +%s.%N)
    best=$(awk -v a="$t0" -v b="$t1" -v best="$best" 'BEGIN { t = b - a; if (best == "" || t < best) best = t; print best }')
  done
  echo "$best"
}
"$windows/wine-run" cmd /c exit < /dev/null > /dev/null 2>&1 || true  # the Wine server up before timing
t_linux=$(best_of_two "$work/linux.mdb" "$build/bin/tolvane-cli" create "$work/keys.txt" "$work/linux.mdb")
t_wine=$(best_of_two "$work/wine.mdb" "$windows/wine-run" "$windows/bin/tolvane-cli.exe" create "Z:$work/keys.txt" "Z:$work/wine.mdb")
cmp -s "$work/linux.mdb" "$work/wine.mdb" || { echo "the Windows and Linux builds wrote different files" >&2; exit 1; }
printf 'tolvane-cli create of %d keys (the same %d-byte file), best of 2:\n' "$keys" "$(stat -c %s "$work/linux.mdb")"
printf '  Linux build           %8.2f s\n' "$t_linux"
printf '  Windows build (Wine)  %8.2f s   (%.2f x the Linux time)\n' "$t_wine" "$(awk -v a="$t_wine" -v b="$t_linux" 'BEGIN { print a / b }')"
for f in "$windows"/packages/tolvane-*-windows-x64.zip "$windows"/packages/tolvane-*-windows-x64-setup.exe; do
  [ -f "$f" ] && printf '  %-40s %6.1f MiB\n' "$(basename "$f")" "$(awk -v s="$(stat -c %s "$f")" 'BEGIN { print s / 1048576 }')"
done
ls "$windows"/packages/*.zip > /dev/null 2>&1 || echo "  (no packages yet: make package-windows)"
