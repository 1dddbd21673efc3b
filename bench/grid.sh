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

# Best of three wall-clock runs, and the peak resident size of the last one.
measure() {
  local best="" peak=0 s kb
  for _ in 1 2 3; do
    /usr/bin/time -f '%e %M' -o "$work/t" "$@" > /dev/null
    read -r s kb < "$work/t"
    if [ -z "$best" ] || awk "BEGIN{exit !($s < $best)}"; then best=$s; fi
    peak=$kb
  done
  echo "$best $peak"
}

read -r cli_s cli_kb < <(measure "$cli" grid "$file")
read -r py_s py_kb < <(measure python3 -c '
import csv, sys
rows = 0
with open(sys.argv[1], newline="") as f:
    for row in csv.reader(f, delimiter="-"):
        rows += 1
print(rows)' "$file")

awk -v c="$cli_s" -v p="$py_s" -v ck="$cli_kb" -v pk="$py_kb" -v size="$size" 'BEGIN {
  printf "%-28s %10s %12s\n", "1,000,000 lines", "seconds", "peak MB"
  printf "%-28s %10.2f %12.1f\n", "tolvane-cli grid", c, ck / 1024
  printf "%-28s %10.2f %12.1f\n", "python3 csv module", p, pk / 1024
  printf "speed-up %.1fx (target >= 5x); peak memory %.2fx the file size of %.1f MB (target <= 4x)\n",
         p / (c > 0 ? c : 0.01), ck * 1024 / size, size / 1048576
}'

if [ -x "$build/bin/grid_model" ]; then
  "$build/bin/grid_model" "$file"
fi
