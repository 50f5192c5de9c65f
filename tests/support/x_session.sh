# Sourced by the shell tests that need a real X server and window manager: a display of its own
# under openbox, and the outer corner of a window as the X server has it. Exits 77 (skipped) when a
# tool is missing. $work is a folder of the test's own, removed at the end together with the processes
# in $pids.

for tool in Xvfb openbox xdotool xwininfo xprop; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  wait 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }

start_x_session() {
  # The server picks a free number.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  [ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
  export DISPLAY=":$(head -n1 "$work/display")"
  openbox >"$work/openbox.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    xwininfo -root -tree 2>/dev/null | grep -qi openbox && break
    sleep 0.1
  done
}

# The widths of the window's frame, as the window manager has set them: "left right top bottom".
frame_extents() { xprop -id "$1" _NET_FRAME_EXTENTS | sed -n 's/.*= *//p' | tr -d ','; }
# Whether the window manager has framed the window.
is_framed() { xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | grep -q '='; }

# "left top title-height" of the window's outer corner (frame included).
frame_corner() {
  local info x y top left
  info=$(xwininfo -id "$1")
  x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
  y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
  read -r left _ top _ < <(frame_extents "$1")
  echo "$((x - ${left:-0})) $((y - ${top:-0})) ${top:-0}"
}

# The visible window of the process whose title holds the text, once the window manager has framed it.
framed_window() {
  local pid=$1 title=$2 window=""
  for _ in $(seq 100); do
    window=$(xdotool search --onlyvisible --pid "$pid" --name "$title" 2>/dev/null | head -n1)
    [ -n "$window" ] && is_framed "$window" && break
    sleep 0.1
  done
  echo "$window"
}

# Starts a program (name, the text its title holds, the command) and waits for its framed window:
# sets $window and $program_pid.
window=""
program_pid=""
start_program() {
  local name=$1 title=$2
  shift 2
  "$@" >"$work/$name.log" 2>&1 &
  program_pid=$!
  pids+=("$program_pid")
  window=$(framed_window "$program_pid" "$title")
  [ -n "$window" ] || fail "no $name window"
  # Let the window manager settle the frame.
  sleep 1
}

# Closes the window of start_program as a user would and waits for the program to end.
close_program() {
  xdotool windowactivate --sync "$window" >/dev/null 2>&1
  xdotool key --clearmodifiers alt+F4
  for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program_pid" 2>/dev/null && fail "$1 did not close"
  wait "$program_pid"
}

# The framed window other than the one of start_program that has the focus, once one has (a dialog
# that was just opened); empty when none comes.
active_dialog() {
  local dialog=""
  for _ in $(seq 100); do
    dialog=$(xdotool getactivewindow 2>/dev/null)
    [ -n "$dialog" ] && [ "$dialog" != "$window" ] && is_framed "$dialog" && break
    dialog=""
    sleep 0.1
  done
  echo "$dialog"
}
