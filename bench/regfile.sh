#!/usr/bin/env bash
# Creates a registration file from a 1,000,000-key list through the
# create/append window (offscreen, every question answered Yes) and through
# `tolvane-cli create`, beside the engine's own figure for hashing and
# inserting the same number of rows (bench/jet_write), all in one run.
# Wall time and processor time (user + system) are both given; on a loaded
# machine the processor time is the steadier figure. The three take turns
# RUNS times (3 unless given) and each figure is the lowest of its runs, so a
# burst of load on the machine during one run does not decide the ratio.
#   bench/regfile.sh BUILD_DIR [ROWS] [RUNS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
rows="${2:-1000000}"
runs="${3:-3}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

keys="$work/keys.csv"
awk -v n="$rows" 'BEGIN { for (i = 1; i <= n; i++) printf "KEY%07d\n", i }' > "$keys"

for program in jet_write regfile_window tolvane-cli; do
  if [ ! -x "$build/bin/$program" ]; then
    echo "regfile: $build/bin/$program is missing; build the target $program first"
    exit 1
  fi
done

lowest() { awk -v a="$1" -v b="$2" 'BEGIN { print (b == "" || a + 0 < b + 0) ? a : b }'; }
engine="" engine_cpu="" window="" window_cpu="" import="" cli="" cli_cpu=""
TIMEFORMAT='%R %U %S'
for ((run = 1; run <= runs; run++)); do
  # The engine's figure: hashing and inserting the same number of rows directly.
  rm -f "$work/engine.mdb" "$work/window.mdb" "$work/cli.mdb"
  sync  # the system frees the last turn's files now, not during the next
  out="$("$build/bin/jet_write" "$work/engine.mdb" "$rows")"
  engine="$(lowest "$(echo "$out" | sed -n 's/^hash + insert (engine) .*(\([0-9.]*\) s).*/\1/p')" "$engine")"
  engine_cpu="$(lowest "$(echo "$out" | sed -n 's/^  of which close.*processor time \([0-9.]*\) s.*/\1/p')" "$engine_cpu")"

  out="$(QT_QPA_PLATFORM=offscreen "$build/bin/regfile_window" "$keys" "$work/window.mdb" 2> /dev/null)"
  window="$(lowest "$(echo "$out" | awk '/^window_seconds/ {print $2}')" "$window")"
  window_cpu="$(lowest "$(echo "$out" | awk '/^window_cpu_seconds/ {print $2}')" "$window_cpu")"
  import="$(lowest "$(echo "$out" | awk '/^import_seconds/ {print $2}')" "$import")"

  # The whole command: start-up, key list import and writing.
  out="$( { time "$build/bin/tolvane-cli" create "$keys" "$work/cli.mdb" > /dev/null 2>&1; } 2>&1 )"
  cli="$(lowest "$(echo "$out" | awk '{print $1}')" "$cli")"
  cli_cpu="$(lowest "$(echo "$out" | awk '{printf "%.3f", $2 + $3}')" "$cli_cpu")"

  for f in window cli; do
    n="$(mdb-count "$work/$f.mdb" Hash)"
    [ "$n" = "$rows" ] || { echo "regfile: $f.mdb holds $n rows, expected $rows"; exit 1; }
  done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'rows                              %s (lowest of %s runs each)\n' "$rows" "$runs"
printf '                                  wall       processor\n'
printf 'engine: hash + insert             %7.3f s  %7.3f s\n' "$engine" "$engine_cpu"
printf 'window: GGenClick                 %7.3f s  %7.3f s  (%sx / %sx the engine; key list import apart: %.3f s)\n' \
  "$window" "$window_cpu" "$(ratio "$window" "$engine")" "$(ratio "$window_cpu" "$engine_cpu")" "$import"
printf 'cli: tolvane-cli create           %7.3f s  %7.3f s  (%sx / %sx the engine, import and start-up included)\n' \
  "$cli" "$cli_cpu" "$(ratio "$cli" "$engine")" "$(ratio "$cli_cpu" "$engine_cpu")"
printf 'target                            within 1.3x the engine\n'
