#!/usr/bin/env bash
# Writes a Hash table of 1,000,000 rows through the engine and compares
# counting and finding the last digest with mdbtools. Leaves the file at
# BUILD/bench/hash-1m.mdb for other benchmarks.
#   bench/jet_write.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
mkdir -p "$build/bench"
file="$build/bench/hash-1m.mdb"
out="$("$build/bin/jet_write" "$file" 1000000)"
echo "$out"
last="$(echo "$out" | awk '/^last digest/ {print $3}')"
for tool in mdb-count mdb-export; do
  command -v "$tool" > /dev/null || { echo "jet_write: $tool is not installed (Debian package mdbtools)"; exit 1; }
done
start=$(date +%s.%N)
n="$(mdb-count "$file" Hash)"
mid=$(date +%s.%N)
hits="$(mdb-export "$file" Hash | grep -c "$last" || true)"
end=$(date +%s.%N)
printf "mdb-count                 %s rows, %s s\n" "$n" "$(awk -v a="$start" -v b="$mid" "BEGIN {printf \"%.3f\", b - a}")"
printf "mdb-export | grep last    %s match(es), %s s\n" "$hits" "$(awk -v a="$mid" -v b="$end" "BEGIN {printf \"%.3f\", b - a}")"
