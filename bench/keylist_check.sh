#!/usr/bin/env bash
# tolvane-cli keygen (1,000,000 keys of the default shape, and the same
# against a registration file to avoid) beside a shell pipeline that draws as
# many keys from /dev/urandom without any uniqueness; and tolvane-cli verify
# of 1,000,000 keys against the 1,000,000-row file made from them, beside
# its two halves measured alone: importing the key list (tolvane-cli grid)
# and reading the file (mdb-export of table Hash), and beside creating that
# file (tolvane-cli create of the same keys), which verify is to be no
# slower than.
#   bench/keylist_check.sh BUILD_DIR [KEYS]
set -euo pipefail
build="${1:-build}"
keys="${2:-1000000}"
cli="$build/bin/tolvane-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Best of three runs by wall-clock time and by CPU time (user + sys), and the
# peak resident size of the last run.
measure() {
  local best="" cpu="" peak=0 s u k kb
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$@" > /dev/null 2> "$work/err" || [ "$?" = 1 ]
    read -r s u k kb < "$work/t"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
    if [ -z "$cpu" ] || awk "BEGIN{exit !($u + $k < $cpu)}"; then cpu=$(awk "BEGIN{print $u + $k}"); fi
    peak=$kb
  done
  echo "$best $cpu $peak"
}

"$cli" keygen "$keys" -o "$work/keys.txt"
"$cli" create "$work/keys.txt" "$work/reg.mdb" > /dev/null
n="$(mdb-count "$work/reg.mdb" Hash)"
[ "$n" = "$keys" ] || { echo "keylist_check: reg.mdb holds $n rows, expected $keys"; exit 1; }

read -r gen_s gen_cpu gen_kb < <(measure "$cli" keygen "$keys" -o "$work/out.txt")
read -r avoid_s avoid_cpu avoid_kb < <(measure "$cli" keygen "$keys" --avoid "$work/reg.mdb" -o "$work/out.txt")
read -r shell_s shell_cpu shell_kb < <(measure bash -c \
  "tr -dc 'ABCDEFGHJKMNPQRSTUVWXYZ23456789' < /dev/urandom | head -c $((keys * 15)) | fold -w 5 | paste -d- - - - | sed 's/\$/\r/' > '$work/shell.txt'")
read -r ver_s ver_cpu ver_kb < <(measure "$cli" verify "$work/keys.txt" "$work/reg.mdb")
grep -q " 0 missing" "$work/err" || { echo "keylist_check: verify found keys missing: $(cat "$work/err")"; exit 1; }
read -r cre_s cre_cpu cre_kb < <(measure "$cli" create --force "$work/keys.txt" "$work/again.mdb")
read -r grid_s grid_cpu grid_kb < <(measure "$cli" grid "$work/keys.txt")
read -r mdb_s mdb_cpu mdb_kb < <(measure mdb-export "$work/reg.mdb" Hash)

awk -v keys="$keys" \
    -v gs="$gen_s" -v gc="$gen_cpu" -v gk="$gen_kb" -v as="$avoid_s" -v ac="$avoid_cpu" -v ak="$avoid_kb" \
    -v ss="$shell_s" -v sc="$shell_cpu" -v sk="$shell_kb" -v vs="$ver_s" -v vc="$ver_cpu" -v vk="$ver_kb" \
    -v cs="$cre_s" -v cc="$cre_cpu" -v ck="$cre_kb" \
    -v rs="$grid_s" -v rc="$grid_cpu" -v rk="$grid_kb" -v ms="$mdb_s" -v mc="$mdb_cpu" -v mk="$mdb_kb" 'BEGIN {
  printf "%-44s %8s %8s %9s\n", keys " keys (best of 3)", "seconds", "CPU s", "peak MB"
  printf "%-44s %8.2f %8.2f %9.1f\n", "tolvane-cli keygen", gs, gc, gk / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "tolvane-cli keygen --avoid (file of as many)", as, ac, ak / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "tr < /dev/urandom | fold | paste (no uniqueness)", ss, sc, sk / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "tolvane-cli verify (file of as many rows)", vs, vc, vk / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "  creating that file: tolvane-cli create", cs, cc, ck / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "  its import alone: tolvane-cli grid", rs, rc, rk / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "  reading the file: mdb-export Hash", ms, mc, mk / 1024
  printf "targets: keygen well under 2 s: %s; verify about a second: %s; verify no slower than create: %s (%.2fx)\n", (gs < 1.0 ? "met" : "not met"), (vs <= 1.2 ? "met" : "not met"), (vs <= cs ? "met" : "not met"), vs / cs
}'
