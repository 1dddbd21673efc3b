#!/usr/bin/env bash
# "Generate keys..." of 10,000,000 keys of the default shape into the grid
# (bench/keygen_grid.cpp: the window's own path, without the window), beside
# its two halves done one after the other by tolvane-cli: drawing the keys
# into a file (keygen) and loading that file into a grid (grid). Target:
# within 5 seconds.
#   bench/keygen_grid.sh BUILD_DIR [KEYS]
set -euo pipefail
build="${1:-build}"
keys="${2:-10000000}"
cli="$build/bin/tolvane-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Best of three runs by wall-clock time and by CPU time (user + sys), and the
# peak resident size of the last run.
measure() {
  local best="" cpu="" peak=0 s u k kb
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$@" > "$work/out" 2>&1
    read -r s u k kb < "$work/t"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
    if [ -z "$cpu" ] || awk "BEGIN{exit !($u + $k < $cpu)}"; then cpu=$(awk "BEGIN{print $u + $k}"); fi
    peak=$kb
  done
  echo "$best $cpu $peak"
}

read -r win_s win_cpu win_kb < <(measure "$build/bin/keygen_grid" "$keys")
detail="$(cat "$work/out")"
read -r gen_s gen_cpu gen_kb < <(measure "$cli" keygen "$keys" -o "$work/keys.txt")
read -r grid_s grid_cpu grid_kb < <(measure "$cli" grid "$work/keys.txt")

awk -v keys="$keys" -v ws="$win_s" -v wc="$win_cpu" -v wk="$win_kb" -v gs="$gen_s" -v gc="$gen_cpu" -v gk="$gen_kb" \
    -v rs="$grid_s" -v rc="$grid_cpu" -v rk="$grid_kb" 'BEGIN {
  printf "%-44s %8s %8s %9s\n", keys " keys (best of 3)", "seconds", "CPU s", "peak MB"
  printf "%-44s %8.2f %8.2f %9.1f\n", "Generate keys... into the grid", ws, wc, wk / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "tolvane-cli keygen -o file", gs, gc, gk / 1024
  printf "%-44s %8.2f %8.2f %9.1f\n", "tolvane-cli grid file", rs, rc, rk / 1024
  printf "into the grid: %.2f s against %.2f s for the two halves one after the other; target within 5 s: %s\n",
         ws, gs + rs, ws <= 5 ? "met" : "NOT met"
}'
echo "last run: $detail"
