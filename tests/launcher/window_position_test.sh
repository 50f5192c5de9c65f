#!/usr/bin/env bash
# TesMenu under a real X server and window manager: over three starts the window comes back where
# the last close left it, and a stored place with the title bar off the screen is brought back.
# Skips (exit 77) when Xvfb, openbox or xdotool is missing.
set -u
tesmenu=${1:?usage: window_position_test.sh path/to/TesMenu}
. "$(dirname "$0")/../support/x_session.sh"
start_x_session

export TESVOV3_HOME="$work/home" QT_QPA_PLATFORM=xcb
mkdir -p "$TESVOV3_HOME"
ini="$TESVOV3_HOME/TesMenu.INI"
key() { tr -d '\r' <"$ini" | sed -n "s/^$1 *=//p"; }

start() { start_program TesMenu 'TesvoV3' "$tesmenu"; }
close() { close_program TesMenu; }

first=""
for run in 1 2 3; do
  start
  read -r left top title <<<"$(frame_corner "$window")"
  [ "$top" -ge 0 ] && [ "$left" -ge 0 ] || fail "start $run: the frame is off the screen at $left,$top"
  close
  stored="$(key Left),$(key Top)"
  [ "$stored" = "$left,$top" ] || fail "start $run: the close stored $stored for a frame at $left,$top"
  if [ -z "$first" ]; then first=$stored
  elif [ "$stored" != "$first" ]; then fail "start $run: the window moved from $first to $stored"
  fi
  echo "start $run: frame at $stored"
done

# A place stored with the title bar above the screen: the window comes back onto it.
printf '[Main]\r\nTop=-500\r\nLeft=-3000\r\nPath=\r\nDisp=0\r\n' >"$ini"
start
read -r left top title <<<"$(frame_corner "$window")"
[ "$top" -ge 0 ] && [ "$left" -ge 0 ] || fail "a lost title bar stayed off the screen at $left,$top"
close
echo "lost window brought back to $left,$top"

# A place on the screen away from the corner is kept exactly.
printf '[Main]\r\nTop=300\r\nLeft=200\r\nPath=\r\nDisp=0\r\n' >"$ini"
start
read -r left top title <<<"$(frame_corner "$window")"
[ "$left,$top" = "200,300" ] || fail "the stored place 200,300 came back as $left,$top"
close
[ "$(key Left),$(key Top)" = "200,300" ] || fail "the close stored $(key Left),$(key Top) for 200,300"
echo "passed"
