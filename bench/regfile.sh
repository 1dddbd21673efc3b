#!/usr/bin/env bash
# Creates a registration file from a 1,000,000-key list through the
# create/append window (offscreen, every question answered Yes) and through
# `tolvane-cli create`, beside the engine's own figure for hashing and
# inserting the same number of rows (bench/jet_write).
#   bench/regfile.sh BUILD_DIR [ROWS]
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
rows="${2:-1000000}"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

keys="$work/keys.csv"
awk -v n="$rows" 'BEGIN { for (i = 1; i <= n; i++) printf "KEY%07d\n", i }' > "$keys"

now() { date +%s.%N; }

# The engine's figure: hashing and inserting the same number of rows directly.
if [ ! -x "$build/bin/jet_write" ]; then
  echo "regfile: $build/bin/jet_write is missing; build the bench target jet_write first"
  exit 1
fi
engine_out="$("$build/bin/jet_write" "$work/engine.mdb" "$rows")"
engine="$(echo "$engine_out" | sed -n 's/^hash + insert (engine) .*(\([0-9.]*\) s).*/\1/p')"

window_out="$(QT_QPA_PLATFORM=offscreen "$build/bin/regfile_window" "$keys" "$work/window.mdb")"
window="$(echo "$window_out" | awk '/^window_seconds/ {print $2}')"
import="$(echo "$window_out" | awk '/^import_seconds/ {print $2}')"

start="$(now)"
"$build/bin/tolvane-cli" create "$keys" "$work/cli.mdb" > /dev/null
cli="$(echo "$(now) - $start" | bc)"

for f in window cli; do
  n="$(mdb-count "$work/$f.mdb" Hash)"
  [ "$n" = "$rows" ] || { echo "regfile: $f.mdb holds $n rows, expected $rows"; exit 1; }
done

ratio() { echo "scale=2; $1 / $2" | bc; }
printf 'rows                              %s\n' "$rows"
printf 'engine: hash + insert             %.3f s\n' "$engine"
printf 'window: GGenClick                 %.3f s  (%sx the engine; key list import apart: %.3f s)\n' \
  "$window" "$(ratio "$window" "$engine")" "$import"
printf 'cli: tolvane-cli create           %.3f s  (%sx the engine, import and start-up included)\n' \
  "$cli" "$(ratio "$cli" "$engine")"
printf 'target                            within 1.3x the engine\n'
