#!/usr/bin/env bash
# Usage: screenshot-test.sh TOLVANE_BINARY OUTPUT_DIR
#
# The program on a real X server (Xvfb) under a window manager (openbox),
# driven from the keyboard as a user would, with a home folder of its own.
# What only a real window system shows: the main window comes up painted,
# F10 and Alt highlight the menu bar's first title and the arrow keys walk
# it (and "Alt, Right, Right, Down, Return" starts "SQL query generator..."
# once keys are loaded, its caption shown whole), the name of a FIFO typed into the open dialog is
# refused at once, a key file whose name has no dot can be loaded,
# the export window comes to the front with the keyboard (also the second
# time), with its client area below the menu bar 823 x 512, a tool window
# cannot be resized or maximised, and nothing is written into the home
# folder's settings. Screenshots of each step are left in OUTPUT_DIR.
set -euo pipefail
program="$1"
out="$2"
mkdir -p "$out"
work="$(mktemp -d)"
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT
fail() { echo "FAIL: $*"; [ -f "$work/app.log" ] && cat "$work/app.log"; exit 1; }
command -v openbox > /dev/null || fail "openbox is missing (scripts/install-deps installs it)"
command -v xdotool > /dev/null || fail "xdotool is missing (scripts/install-deps installs it)"

# Xvfb picks a free display and tells us its number.
exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
DISPLAY=":$(head -n1 "$work/display")"
[ "$DISPLAY" != ":" ] || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
export DISPLAY
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
openbox > "$work/openbox.log" 2>&1 &
pids+=($!)
# The window manager must manage the screen before the program maps its
# window, or nothing gives that window the focus; on a busy machine openbox
# can take seconds to get there.
for _ in $(seq 200); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || { cat "$work/openbox.log"; fail "openbox did not start"; }
printf 'ABCDE-FGHIJ-KLMNO\r\nPQRST-UVWXY-ZABCD\r\n' > "$work/keys2024"
mkfifo "$work/keys.fifo"

(cd "$(dirname "$program")" && QT_QPA_PLATFORM=xcb exec "$program") > "$work/app.log" 2>&1 &
pids+=($!)
app=$!

shot() { sleep "${2:-0.6}"; import -window root "$out/$1.png"; }
active() { xdotool getactivewindow getwindowname 2>/dev/null || true; }
wait_active() {
  # Up to 20 s: a start-up on a machine busy with other tests can take several.
  for _ in $(seq 200); do [ "$(active)" = "$1" ] && return 0; sleep 0.1; done
  shot "failed"
  fail "the active window is \"$(active)\", not \"$1\""
}
main_window() { xdotool search --onlyvisible --name '^Tolvane 7\.0' | head -n1; }

# The main window, active, with the caption of its first activation.
wait_active "Tolvane 7.0 (64 bit)"
shot main 1.5
kill -0 "$app" 2>/dev/null || fail "tolvane exited early"
colours="$(identify -format '%k' "$out/main.png")"
echo "screenshot $out/main.png: $colours colours"
[ "$colours" -gt 16 ] || fail "the screenshot is blank"
width="$(xwininfo -id "$(main_window)" | awk '/Width:/ {print $2}')"
[ "$width" = 427 ] || fail "the main window is $width pixels wide, not 427"

# The menu bar's keys. A menu open is a window of the program's over the
# main one; a highlighted title changes the bar's row and nothing else.
popups() { xdotool search --onlyvisible --pid "$app" 2>/dev/null | grep -vx "$(main_window)" | wc -l; }
read -r bar_x bar_y < <(xwininfo -id "$(main_window)" | awk '/Absolute upper-left X:/ {x=$4} /Absolute upper-left Y:/ {y=$4} END {print x, y}')
bar_row() { convert "$out/$1.png" -crop "${width}x16+${bar_x}+${bar_y}" +repage "$work/$1-bar.png"; echo "$work/$1-bar.png"; }
pixels() { local n; n="$(compare -metric AE "$1" "$2" /dev/null 2>&1 || true)"; echo "${n%% *}"; }
bar_row main > /dev/null
menu_step() {  # name, keys, popups expected, how the bar's row compares with the one before ("same" or "changed"; the row's top, which an open menu leaves alone)
  local name="$1" keys="$2" open="$3" row="$4" before="$last"
  # shellcheck disable=SC2086
  xdotool key --delay 100 $keys
  shot "$name"
  [ "$(popups)" = "$open" ] || fail "after $keys: $(popups) menus open, not $open"
  local changed; changed="$(pixels "$(bar_row "$before")" "$(bar_row "$name")")"
  case "$row" in
    same) [ "$changed" -lt 20 ] || fail "after $keys the menu bar changed ($changed pixels)" ;;
    changed) [ "$changed" -gt 50 ] || fail "after $keys the menu bar shows no new highlight ($changed pixels)" ;;
  esac
  last="$name"
}
# F10 and a lone Alt highlight the first title and open nothing; Left and
# Right move the highlight, Down opens that menu, Escape steps back.
last=main
menu_step menu-f10 F10 0 changed
menu_step menu-right Right 0 changed
menu_step menu-left Left 0 changed
[ "$(pixels "$(bar_row menu-f10)" "$(bar_row menu-left)")" -lt 20 ] || fail "Right, Left does not come back to the first title"
# The open menu's title looks as the highlighted one.
menu_step menu-down Down 1 same
menu_step menu-escape Escape 0 same
menu_step menu-escape-escape Escape 0 changed
[ "$(pixels "$(bar_row main)" "$(bar_row menu-escape-escape)")" -lt 20 ] || fail "Escape, Escape leaves a highlight"
menu_step menu-alt alt 0 changed
[ "$(pixels "$(bar_row menu-f10)" "$(bar_row menu-alt)")" -lt 20 ] || fail "Alt highlights otherwise than F10"
xdotool key Escape
sleep 0.3

# "Load CSV/TXT..." with the name of a FIFO that nobody writes to: the
# "Import error" box comes up at once (the window does not wait for a
# writer) and the export entries stay disabled.
xdotool key F10 Down Return
wait_active "Open"
xdotool type --delay 5 "$work/keys.fifo"
xdotool key Return
wait_active "Import error"
shot fifo-refused
xdotool key Return
wait_active "Tolvane 7.0 (64 bit)"

# "Load CSV/TXT..." with a file whose name has no dot, typed into the dialog.
xdotool key F10 Down Return
wait_active "Open"
shot open-dialog
xdotool type --delay 5 "$work/keys2024"
xdotool key Return
wait_active "Tolvane 7.0 (64 bit)"
shot loaded

# With keys loaded, the first entry of "MS SQL" is enabled and the keyboard
# starts it: the options window of the SQL script.
xdotool key --delay 100 alt Right Right Down Return
wait_active "SQL Query generator"
shot sql-options
# Its client area is 197 high; its width leaves openbox room for the whole
# caption beside the four items of its title bar: with the default theme, the
# caption is cut in the middle below 240.
read -r w h < <(xwininfo -id "$(xdotool getactivewindow)" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$h" = 197 ] || fail "the SQL options window is $h pixels high, not 197"
[ "$w" -ge 240 ] || fail "the SQL options window is $w pixels wide: too narrow for its caption"
xdotool key Escape
wait_active "Export serial keys"

# "Export to CSV/TXT...": the export window in front, with the keyboard; and
# again after the main window was activated once more.
for round in first second; do
  xdotool windowactivate --sync "$(main_window)"
  wait_active "Tolvane 7.0 (64 bit)"
  xdotool key F10 Down Return
  wait_active "Export serial keys"
  shot "export-$round"
done
export_window="$(xdotool getactivewindow)"
read -r w h < <(xwininfo -id "$export_window" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w, h}')
[ "$w" = 823 ] || fail "the export window is $w pixels wide, not 823"
# The client area below the menu bar is 512 high: the whole client area is
# that plus one menu bar (a line of text and its margins).
[ "$h" -gt 522 ] && [ "$h" -lt 545 ] || fail "the export window is $h pixels high, not 512 plus a menu bar"

# A tool window ("Generate new..."): fixed size, so the window manager offers
# no maximising and no resizing.
xdotool windowactivate --sync "$(main_window)"
wait_active "Tolvane 7.0 (64 bit)"
xdotool key ctrl+r
wait_active "New registration file"
shot tool-window
actions="$(xprop -id "$(xdotool getactivewindow)" _NET_WM_ALLOWED_ACTIONS)"
case "$actions" in
  *MAXIMIZE* | *RESIZE*) fail "the create window can be resized or maximised: $actions" ;;
esac
xdotool key Escape

# Nothing kept for the next run: the dialogs wrote no settings (the window
# manager keeps its own log there).
written="$(find "$HOME" -type f -not -path "$HOME/.cache/openbox/*" | head -n5)"
[ -z "$written" ] || fail "files written into the home folder: $written"
echo "screenshots in $out"
