#!/usr/bin/env bash
# Export benchmark: a 1,000,000-row key file, exported through the window
# (offscreen) and with tolvane-cli, next to a loop that only hashes the rows.
#   bench/export.sh BUILD_DIR
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
bin="$build/bin"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rows="${EXPORT_BENCH_ROWS:-1000000}"

# Three groups of five characters per key, as the plain-text export writes them.
awk -v n="$rows" 'BEGIN { srand(7); s = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  for (i = 0; i < n; i++) { k = "";
    for (g = 0; g < 3; g++) { if (g) k = k "-"; for (j = 0; j < 5; j++) k = k substr(s, int(rand() * 32) + 1, 1) }
    print k } }' > "$work/keys.txt"

timed() {  # prints "<seconds> <peak RSS MB>" of one command
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" > /dev/null
  awk '{ printf "%.2f s, peak %.0f MB", $1, $2 / 1024 }' "$work/time"
}

echo "rows: $rows"
echo "peer  hash loop (load + hash): $(timed "$bin/export_hashloop" "$work/keys.txt")"
"$bin/export_hashloop" "$work/keys.txt"
echo "cli   sql (load + build + write): $(timed "$bin/tolvane-cli" sql "$work/keys.txt" -o "$work/cli.sql")"
echo "cli   export (load + build + write): $(timed "$bin/tolvane-cli" export "$work/keys.txt" -o "$work/cli.txt")"
echo "      cli.sql $(stat -c %s "$work/cli.sql") bytes, cli.txt $(stat -c %s "$work/cli.txt") bytes"
QT_QPA_PLATFORM=offscreen "$bin/export_window" "$work/keys.txt" "$work"
cmp -s "$work/cli.sql" "$work/window.sql" && echo "window and cli SQL files: identical" || echo "window and cli SQL files: DIFFER"
cmp -s "$work/cli.txt" "$work/window.txt" && echo "window and cli text files: identical" || echo "window and cli text files: DIFFER"
