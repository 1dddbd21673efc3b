#!/usr/bin/env bash
# Creates a registration file from a 1,000,000-key list through the
# create/append window (offscreen, every question answered Yes) and through
# `tolvane-cli create`, beside the engine's own figure for hashing and
# inserting the same number of rows (bench/jet_write), all in one run.
# Wall time and processor time (user + system) are both given; on a loaded
# machine the processor time is the steadier figure.
#   bench/regfile.sh BUILD_DIR [ROWS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
rows="${2:-1000000}"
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

# The engine's figure: hashing and inserting the same number of rows directly.
engine_out="$("$build/bin/jet_write" "$work/engine.mdb" "$rows")"
engine="$(echo "$engine_out" | sed -n 's/^hash + insert (engine) .*(\([0-9.]*\) s).*/\1/p')"
engine_cpu="$(echo "$engine_out" | sed -n 's/^  of which close.*processor time \([0-9.]*\) s.*/\1/p')"

window_out="$(QT_QPA_PLATFORM=offscreen "$build/bin/regfile_window" "$keys" "$work/window.mdb" 2> /dev/null)"
window="$(echo "$window_out" | awk '/^window_seconds/ {print $2}')"
window_cpu="$(echo "$window_out" | awk '/^window_cpu_seconds/ {print $2}')"
import="$(echo "$window_out" | awk '/^import_seconds/ {print $2}')"

# The whole command: start-up, key list import and writing.
TIMEFORMAT='%R %U %S'
cli_times="$( { time "$build/bin/tolvane-cli" create "$keys" "$work/cli.mdb" > /dev/null 2>&1; } 2>&1 )"
cli="$(echo "$cli_times" | awk '{print $1}')"
cli_cpu="$(echo "$cli_times" | awk '{printf "%.3f", $2 + $3}')"

for f in window cli; do
  n="$(mdb-count "$work/$f.mdb" Hash)"
  [ "$n" = "$rows" ] || { echo "regfile: $f.mdb holds $n rows, expected $rows"; exit 1; }
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
printf 'rows                              %s\n' "$rows"
printf '                                  wall       processor\n'
printf 'engine: hash + insert             %7.3f s  %7.3f s\n' "$engine" "$engine_cpu"
printf 'window: GGenClick                 %7.3f s  %7.3f s  (%sx / %sx the engine; key list import apart: %.3f s)\n' \
  "$window" "$window_cpu" "$(ratio "$window" "$engine")" "$(ratio "$window_cpu" "$engine_cpu")" "$import"
printf 'cli: tolvane-cli create           %7.3f s  %7.3f s  (%sx / %sx the engine, import and start-up included)\n' \
  "$cli" "$cli_cpu" "$(ratio "$cli" "$engine")" "$(ratio "$cli_cpu" "$engine_cpu")"
printf 'target                            within 1.3x the engine\n'
