#!/usr/bin/env bash
# TesvoV3's dialogs under a real X server and window manager: a dialog centred on the main window has
# its frame at the same place on its first show of the session as on the later ones, and that place
# is the centre of the main window's bounds (its frame corner and inner size), counted with the
# dialog's inner size or, for the split-save dialog, its outer size. Skips (exit 77) when Xvfb,
# openbox or xdotool is missing.
set -u
app=${1:?usage: dialog_position_test.sh path/to/TesvoV3}
. "$(dirname "$0")/../support/x_session.sh"
start_x_session

export TESVOV3_HOME="$work/home" QT_QPA_PLATFORM=xcb TESVOV3_PROMPTS=yes
mkdir -p "$TESVOV3_HOME"
printf '[Main]\r\nLeft=300\r\nTop=200\r\n' >"$TESVOV3_HOME/TesvoV3.INI"
# Two programs, so that the split-save dialog has something to list.
printf 'O1\r\nG0\r\nO2\r\nG1\r\n' >"$work/two.nc"
start_program TesvoV3 'TesvoV3' "$app" "$work/two.nc"

# xwininfo's NAME of a window: its inner width or height.
inner() { xwininfo -id "$1" | sed -n "s/.*$2: *//p"; }

read -r main_left main_top _ <<<"$(frame_corner "$window")"
main_width=$(inner "$window" Width)
main_height=$(inner "$window" Height)

# Opens a dialog (how: "toolbar X" clicks the tool button at X, "menu N" takes the file menu's item N
# from the top) and waits for its framed window: sets $dialog.
dialog=""
open_dialog() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  case $1 in
    toolbar) xdotool mousemove --window "$window" "$2" 50 click 1 ;;
    menu)
      xdotool key --clearmodifiers alt+f
      for _ in $(seq "$2"); do xdotool key Down; done
      xdotool key Return
      ;;
  esac
  dialog=$(active_dialog)
  [ -n "$dialog" ] || fail "no dialog opened by $*"
  # Let the window manager settle the frame.
  sleep 0.5
}
close_dialog() {
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 100); do [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] && break; sleep 0.1; done
  [ "$(xdotool getactivewindow 2>/dev/null)" = "$window" ] || fail "the dialog $(xdotool getwindowname "$dialog") did not close"
}

# title | how it opens | its size is counted with the frame (1) or without (0)
cases=(
  "通信設定|toolbar 515|0"
  "印刷設定|menu 6|0"
  "分割保存|menu 5|1"
)
failed=0
for c in "${cases[@]}"; do
  IFS='|' read -r title how outer <<<"$c"
  corners=()
  for _ in 1 2; do
    # shellcheck disable=SC2086
    open_dialog $how
    name=$(xdotool getwindowname "$dialog")
    [ "$name" = "$title" ] || fail "$how opened \"$name\", not \"$title\""
    read -r left top _ <<<"$(frame_corner "$dialog")"
    corners+=("$left,$top")
    width=$(inner "$dialog" Width)
    height=$(inner "$dialog" Height)
    if [ "$outer" = 1 ]; then
      read -r l r t b <<<"$(frame_extents "$dialog")"
      width=$((width + l + r))
      height=$((height + t + b))
    fi
    close_dialog
  done
  expected="$((main_left + main_width / 2 - width / 2)),$((main_top + main_height / 2 - height / 2))"
  if [ "${corners[*]}" = "$expected $expected" ]; then
    echo "$title: both shows at $expected"
  else
    echo "FAIL: $title: the first show put the frame at ${corners[0]}, the second at ${corners[1]}, not at $expected"
    failed=1
  fi
done
close_program TesvoV3
[ "$failed" = 0 ] || exit 1
echo "passed"
