#!/usr/bin/env bash
# Reading a Jet 4 table: the engine (bench/jet_read.cpp) side by side with
# mdbtools (mdb-count, mdb-export) on the same file. Runs on the largest
# fixture table and on a 1,000,000-row Hash file made by the writer's
# benchmark program when that is built. Target: the engine's full scan at
# least 15x faster than mdb-export.
#   bench/jet_read.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
here="$(cd "$(dirname "$0")/.." && pwd)"
fixture="${TOLVANE_SHARED_DIR:-$here/../shared}/fixtures/jet4/jackcess-hash-3000.mdb"
for tool in mdb-count mdb-export; do
  command -v "$tool" > /dev/null || { echo "jet_read: $tool is not installed (Debian package mdbtools)"; exit 1; }
done

seconds() { # best wall time of N runs of a command, output discarded
  local n="$1"; shift
  local best=""
  for _ in $(seq "$n"); do
    local s e t
    s=$(date +%s.%N); "$@" > /dev/null; e=$(date +%s.%N)
    t=$(echo "$e - $s" | bc)
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best="$t"; fi
  done
  echo "$best"
}

cpu_seconds() { # best processor time (user + system) of N runs, output discarded
  local n="$1"; shift
  local best="" TIMEFORMAT='%U %S'
  for _ in $(seq "$n"); do
    local t
    t=$( { time "$@" > /dev/null 2> /dev/null; } 2>&1 | awk '{print $1 + $2}')
    if [ -z "$best" ] || [ "$(echo "$t < $best" | bc)" = 1 ]; then best="$t"; fi
  done
  echo "$best"
}

compare() { # FILE TABLE REPEAT [ENGINE_REPEAT]
  # The engine's runs are short, so more of them are needed for a steady best.
  local file="$1" table="$2" n="$3" ours_n="${4:-$3}"
  echo "-- $(basename "$file") table $table"
  local ours
  ours="$("$build/bin/jet_read" "$file" "$table" "$ours_n")"
  echo "$ours"
  local our_count our_scan our_scan_cpu their_count their_scan their_scan_cpu
  our_count="$(echo "$ours" | awk '/^engine stored count/ {print $(NF-1)}')"
  our_scan="$(echo "$ours" | awk '/^engine scan/ {print $(NF-4)}')"
  our_scan_cpu="$(echo "$ours" | awk '/^engine scan/ {print $(NF-1)}')"
  # The engine's own process, start to end, for a like-for-like figure.
  local our_process
  our_process="$(seconds "$n" "$build/bin/jet_read" "$file" "$table" 1)"
  their_count="$(seconds "$n" mdb-count "$file" "$table")"
  their_scan="$(seconds "$n" mdb-export "$file" "$table")"
  their_scan_cpu="$(cpu_seconds "$n" mdb-export "$file" "$table")"
  printf 'mdb-count                %s rows, %.4f s   (engine stored count %.1fx faster)\n' \
    "$(mdb-count "$file" "$table")" "$their_count" "$(echo "$their_count / ($our_count + 0.000001)" | bc -l)"
  printf 'mdb-export               %.4f s, CPU %.4f s   (engine scan %.1fx faster, %.1fx in CPU time)\n' \
    "$their_scan" "$their_scan_cpu" "$(echo "$their_scan / ($our_scan + 0.000001)" | bc -l)" \
    "$(echo "$their_scan_cpu / ($our_scan_cpu + 0.000001)" | bc -l)"
  printf 'engine process, all four steps once: %.4f s\n' "$our_process"
}

compare "$fixture" Hash 10

big="$build/bench/hash-1m.mdb"
if [ ! -e "$big" ] && [ -x "$build/bin/jet_write" ]; then
  mkdir -p "$build/bench"
  "$build/bin/jet_write" "$big" 1000000 > /dev/null
fi
if [ -e "$big" ]; then
  # A file just written (here or by the writer's benchmark) may still be
  # being flushed to disk; timings taken during that flush are not the
  # reader's.
  sync "$big"
  sleep 2
  compare "$big" Hash 3 10
else
  echo "-- no 1,000,000-row file ($big): the writer's jet_write benchmark is not built"
fi
