#!/usr/bin/env bash
# tolvane-cli grid on a 1,000,000-line key file against Python's csv module
# reading the same file, peak memory against the file's size, and the same
# file loaded into the GUI model offscreen.
#   bench/grid.sh BUILD_DIR
set -euo pipefail
build="${1:-build}"
cli="$build/bin/tolvane-cli"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
file="$work/keys.txt"

python3 - "$file" <<'PY'
import random, string, sys
random.seed(2026)
letters = string.ascii_uppercase
group = lambda: ''.join(random.choices(letters, k=5))
with open(sys.argv[1], 'w', newline='') as f:
    f.writelines(f"{group()}-{group()}-{group()}\n" for _ in range(1_000_000))
PY
size=$(stat -c %s "$file")

# Best of three runs by wall-clock time and by CPU time (user + sys, which
# the other loads on the machine disturb less), and the peak resident size
# of the last run.
measure() {
  local best="" cpu="" peak=0 s u k kb
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %U %S %M' -o "$work/t" "$@" > /dev/null
    read -r s u k kb < "$work/t"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
    if [ -z "$cpu" ] || awk "BEGIN{exit !($u + $k < $cpu)}"; then cpu=$(awk "BEGIN{print $u + $k}"); fi
    peak=$kb
  done
  echo "$best $cpu $peak"
}

read -r cli_s cli_cpu cli_kb < <(measure "$cli" grid "$file")
read -r py_s py_cpu py_kb < <(measure python3 -c '
import csv, sys
rows = 0
with open(sys.argv[1], newline="") as f:
    for row in csv.reader(f, delimiter="-"):
        rows += 1
print(rows)' "$file")

awk -v c="$cli_s" -v p="$py_s" -v cc="$cli_cpu" -v pc="$py_cpu" -v ck="$cli_kb" -v pk="$py_kb" -v size="$size" 'BEGIN {
  printf "%-28s %10s %10s %12s\n", "1,000,000 lines", "seconds", "CPU s", "peak MB"
  printf "%-28s %10.2f %10.2f %12.1f\n", "tolvane-cli grid", c, cc, ck / 1024
  printf "%-28s %10.2f %10.2f %12.1f\n", "python3 csv module", p, pc, pk / 1024
  printf "speed-up %.1fx wall, %.1fx CPU (target >= 5x); peak memory %.2fx the file size of %.1f MB (target <= 4x)\n",
         p / (c > 0 ? c : 0.01), pc / (cc > 0 ? cc : 0.01), ck * 1024 / size, size / 1048576
}'

if [ -x "$build/bin/grid_model" ]; then
  "$build/bin/grid_model" "$file"
fi
