#!/usr/bin/env bash
# TesvoV3 under a real X server and window manager: the main window opens with its frame at the
# stored corner, stays put while the setting-set dialog saves (in a new folder, after a move, with
# the main INI file's place of the last close, with the set's own place), and comes back where the
# last close left it. Skips (exit 77) when Xvfb, openbox or xdotool is missing.
set -u
app=${1:?usage: window_position_test.sh path/to/TesvoV3}
. "$(dirname "$0")/../support/x_session.sh"
start_x_session

export TESVOV3_HOME="$work/home" QT_QPA_PLATFORM=xcb TESVOV3_PROMPTS=yes
mkdir -p "$TESVOV3_HOME"
main_ini="$TESVOV3_HOME/TesvoV3.INI"
setting_ini="$TESVOV3_HOME/Setting.ini"
# key FILE SECTION KEY: the value as stored.
key() { tr -d '\r' <"$1" 2>/dev/null | sed -n "/^\[$2\]/,/^\[/s/^$3=//p"; }

start() { start_program TesvoV3 'TesvoV3' "$app"; }
close() { close_program TesvoV3; }
corner() {
  local left top
  read -r left top _ <<<"$(frame_corner "$window")"
  echo "$left,$top"
}

# The tool button 設定 opens the dialog; its name field and 保存 sit at fixed places in it.
dialog=""
open_dialog() {
  xdotool mousemove --window "$window" 515 50 click 1
  dialog=$(active_dialog)
  [ -n "$dialog" ] || fail "the setting-set dialog did not open"
  sleep 0.5
}
save_name() {
  xdotool mousemove --window "$dialog" 100 18 click 1
  xdotool key --clearmodifiers ctrl+a
  xdotool type "$1"
  xdotool mousemove --window "$dialog" 160 443 click 1
  for _ in $(seq 100); do [ "$(key "$setting_ini" Setting1 Name)" = "$1" ] && break; sleep 0.1; done
  [ "$(key "$setting_ini" Setting1 Name)" = "$1" ] || fail "the save of the name $1 did not reach Setting.ini"
  # Time for a move, had the save asked for one.
  sleep 1
}
close_dialog() {
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 100); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break; sleep 0.1; done
}
expect_at() {
  local now
  now=$(corner)
  [ "$now" = "$1" ] || fail "$2: the window is at $now, not at $1"
}

# A new folder: the first place is 20 right and down of the screen's corner, frame included.
start
expect_at "20,20" "the first start"
open_dialog
save_name A1
expect_at "20,20" "the first save"
save_name A2
expect_at "20,20" "the second save"
close_dialog
open_dialog
save_name A3
expect_at "20,20" "a save after the dialog opened again"
close_dialog
xdotool windowmove "$window" 200 150
sleep 1
moved=$(corner)
open_dialog
save_name A4
expect_at "$moved" "a save after a move"
close_dialog
close
[ "$(key "$main_ini" Main Left),$(key "$main_ini" Main Top)" = "$moved" ] ||
  fail "the close stored $(key "$main_ini" Main Left),$(key "$main_ini" Main Top) for a frame at $moved"
echo "new folder: the window stayed at 20,20, then at $moved"

# The main INI file holds the place of the last close; the window has moved since.
start
expect_at "$moved" "the start after the close"
xdotool windowmove "$window" 320 260
sleep 1
moved=$(corner)
open_dialog
save_name B1
expect_at "$moved" "a save after a move away from the stored place"
close_dialog
close
echo "stored place: the window stayed at $moved"

# A set with its own place: opened there, kept there by a save, stored there by the close.
printf '[Setting1]\r\nName=C0\r\nFont Chg=1\r\nPos Chg=1\r\nPos Top=300\r\nPos Left=200\r\nPos Height=450\r\nPos Width=650\r\n' \
  >"$setting_ini"
for run in 1 2; do
  start
  expect_at "200,300" "start $run with the set's own place"
  open_dialog
  save_name "C$run"
  expect_at "200,300" "a save with the set's own place"
  close_dialog
  close
  [ "$(key "$setting_ini" Setting1 "Pos Left"),$(key "$setting_ini" Setting1 "Pos Top")" = "200,300" ] ||
    fail "start $run: the close stored the set's place as $(key "$setting_ini" Setting1 "Pos Left"),$(key "$setting_ini" Setting1 "Pos Top")"
done
echo "own place: the window stayed at 200,300"
echo "passed"
