#!/usr/bin/env bash
# Export benchmark on a 1,000,000-row key file: tolvane-cli sql and export as
# whole processes, then in one process (offscreen) the bare hashing loop, the
# CLI's streamed SQL script, and the window's plain-text and MS SQL builds.
#   bench/export.sh BUILD_DIR        (EXPORT_BENCH_ROWS overrides the row count)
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

timed() {  # runs a command, prints "<seconds> s, cpu <seconds> s, peak <MB> MB"
  if /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" > /dev/null 2> "$work/err"; then
    awk '{ printf "%.2f s, cpu %.2f s, peak RSS %.0f MB", $1, $2 + $3, $4 / 1024 }' "$work/time"
  else
    printf 'failed: %s' "$(head -c 200 "$work/err" | tr '\n' ' ')"
  fi
}

echo "key file: $rows rows"
echo "tolvane-cli sql    (import + build + write): $(timed "$bin/tolvane-cli" sql "$work/keys.txt" -o "$work/cli.sql")"
echo "tolvane-cli export (import + build + write): $(timed "$bin/tolvane-cli" export "$work/keys.txt" -o "$work/cli.txt")"

keys="$work/keys.txt"
if ! [ -s "$work/cli.sql" ]; then
  echo "(the import failed: the in-process figures below use a grid of $rows rows made in memory)"
  keys="synthetic:$rows"
fi
QT_QPA_PLATFORM=offscreen "$bin/export_window" "$keys" "$work" 2>&1 | grep -v -e propagateSizeHints -e XDG_RUNTIME_DIR
if [ -s "$work/cli.sql" ]; then
  cmp -s "$work/cli.sql" "$work/window.sql" && echo "window and cli SQL files: identical" || echo "window and cli SQL files: DIFFER"
  cmp -s "$work/cli.txt" "$work/window.txt" && echo "window and cli text files: identical" || echo "window and cli text files: DIFFER"
fi
cmp -s "$work/stream.sql" "$work/window.sql" && echo "window and streamed SQL files: identical" || echo "window and streamed SQL files: DIFFER"
