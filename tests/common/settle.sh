# Waits on what the private display shows, for the desktop runs (sourced,
# not run): a window placed and drawn, an input answered and drawn.  Needs
# display_size (WIDTHxHEIGHT) and a work folder in $work.  An area
# "x0 y0 x1 y1" of the display in settle_leave_out is not looked at: a part
# that never stands still, such as a live sound meter.

common_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export VELMORA_GRAB_SIZE=$display_size

# Whether the programs under test run under a sanitizer (the tree's ctest
# says so): several times slower, such a tree cannot keep a bound on how
# long a step takes, which is then asserted in the normal tree only.
sanitized_tree() { [ -n "${VELMORA_SANITIZED_TREE:-}" ]; }

pixels() { python3 "$common_dir/pixels.py" "$@"; }

# A grab of the display as raw RGB24, without the pointer: a moved pointer
# is not a change the program made.
grab_without_pointer() {
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size "$display_size" -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$1"
}

# The part of the display a window covers, "x0 y0 x1 y1", kept on the
# display; "screen" is the whole display.
window_area() {
  local X=0 Y=0 WIDTH HEIGHT SCREEN WINDOW dw=${display_size%x*} dh=${display_size#*x}
  WIDTH=$dw HEIGHT=$dh
  [ "$1" = screen ] || eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)" || return 1
  local x0=$((X < 0 ? 0 : X)) y0=$((Y < 0 ? 0 : Y))
  local x1=$((X + WIDTH - 1)) y1=$((Y + HEIGHT - 1))
  [ "$x1" -ge "$dw" ] && x1=$((dw - 1))
  [ "$y1" -ge "$dh" ] && y1=$((dh - 1))
  echo "$x0 $y0 $x1 $y1"
}

# Polls, for up to 120 looks (or the number given second), until a window
# stands in the same place and the display shows the same of it in two
# looks a quarter second apart: the window manager has placed it and the
# program has drawn it.  A text field's blinking caret is no drawing: on a
# loaded machine the looks come half a blink apart, and each would find
# the caret turned.
wait_settled() {
  local area previous=
  for _ in $(seq 1 "${2:-120}"); do
    area=$(window_area "$1") || return 1
    grab_without_pointer "$work/settle-now.raw"
    # shellcheck disable=SC2086
    if [ "$area" = "$previous" ] &&
      ! pixels stirred "$work/settle-before.raw" "$work/settle-now.raw" $area ${settle_leave_out:-}; then
      return 0
    fi
    mv "$work/settle-now.raw" "$work/settle-before.raw"
    previous=$area
    sleep 0.25
  done
  return 1
}

# Runs the command (a click or keys), then polls until what the display
# shows of the window has changed from before and stands still: the
# program has handled the input and drawn its answer.
changes_and_settles() {
  local id=$1 area
  shift
  area=$(window_area "$id") || return 1
  grab_without_pointer "$work/change-before.raw"
  "$@"
  for _ in $(seq 1 120); do
    grab_without_pointer "$work/change-now.raw"
    # shellcheck disable=SC2086
    if pixels changed "$work/change-before.raw" "$work/change-now.raw" $area ${settle_leave_out:-}; then
      wait_settled "$id"
      return
    fi
    sleep 0.25
  done
  return 1
}
