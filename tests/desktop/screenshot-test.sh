#!/usr/bin/env bash
# Usage: screenshot-test.sh TOLVANE_BINARY OUTPUT_PNG
set -euo pipefail
program="$1"
png="$2"
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# Xvfb picks a free display and tells us its number.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
display=":$(head -n1 "$work/display")"
[ "$display" != ":" ] || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }

(cd "$(dirname "$program")" && DISPLAY="$display" QT_QPA_PLATFORM=xcb exec "$program") > "$work/app.log" 2>&1 &
pids+=($!)
# Wait until a window is mapped, then give it a moment to paint.
sleep 4
kill -0 "${pids[1]}" 2>/dev/null || { echo "tolvane exited early"; cat "$work/app.log"; exit 1; }
DISPLAY="$display" import -window root "$png"
colours="$(identify -format '%k' "$png")"
echo "screenshot $png: $colours colours"
[ "$colours" -gt 16 ] || { echo "the screenshot is blank"; exit 1; }
