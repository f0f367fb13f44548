#!/usr/bin/env bash
# The editor's dialogs over its main window, on a private X display: while
# Save As and the production assistant are open the canvas keeps showing the
# frame at the playhead; the assistant's Output Format list drops under its
# combo whichever format is current; Detailed Settings opens over the
# assistant, every time it opens, and the output-size warning over it; one click on Finish closes the window
# that says the produce is complete, even after a click on its title strip.
#   dialogs-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool xprop openbox ffmpeg python3
on_private_display "$@"

work=$(mktemp -d)
editor_pid=
wm_pid=
cleanup() {
  # Ended at once: an end request would write the recovery copy into the
  # folders being removed.
  [ -n "$editor_pid" ] && signal_own KILL "$editor_pid" && wait "$editor_pid" 2>/dev/null || true
  [ -n "$wm_pid" ] && signal_own TERM "$wm_pid" && wait "$wm_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/media"

# The screen kept as a PNG for a look (shot) or as raw RGB to measure (grab).
shot() { save_screen "$artifacts/dialogs-$1.png"; }
grab() { grab_screen "$work/$1.raw"; }
fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  shot failure
  exit 1
}

# The canvas area of the main window at the first start (the window fills
# the 1600 x 1000 display).
canvas_area="500 40 1499 599"

# How many pixels of the area X0 Y0 X1 Y1 of a grab are the picture's green,
# leaving out the box BX0 BY0 BX1 BY1 (a dialog over it; give 0 0 -1 -1 for
# none).
green() {
  python3 - "$@" <<'EOF'
import sys
path, x0, y0, x1, y1, bx0, by0, bx1, by1 = sys.argv[1], *(int(v) for v in sys.argv[2:10])
data = open(path, "rb").read()
n = 0
for y in range(y0, y1 + 1):
    row = y * 1600 * 3
    for x in range(x0, x1 + 1):
        if bx0 <= x <= bx1 and by0 <= y <= by1:
            continue
        r, g, b = data[row + x * 3:row + x * 3 + 3]
        if g > 150 and r < 100 and b < 100:
            n += 1
print(n)
EOF
}

# The box "x0 y0 x1 y1" a window covers on the screen, the window
# manager's frame around it included.
window_box() {
  local X Y WIDTH HEIGHT SCREEN WINDOW left=0 right=0 top=0 bottom=0 extents
  eval "$(xdotool getwindowgeometry --shell "$1")"
  extents=$(xprop -id "$1" _NET_FRAME_EXTENTS 2>/dev/null | sed -n 's/.*= *//p' | tr -d ' ')
  [ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
  echo "$((X - left)) $((Y - top)) $((X + WIDTH - 1 + right)) $((Y + HEIGHT - 1 + bottom))"
}

# Checks that the canvas shows the picture around the dialog WINDOW as it
# did before the dialog (the grab canvas-before): at least nine in ten of
# the green pixels that the dialog does not cover are still green.
canvas_shows_frame() {
  local what=$1 window=$2 box before now
  box=$(window_box "$window")
  # shellcheck disable=SC2086
  before=$(green "$work/canvas-before.raw" $canvas_area $box)
  grab "$what"
  # shellcheck disable=SC2086
  now=$(green "$work/$what.raw" $canvas_area $box)
  echo "$what: the canvas shows $now of $before green pixels around the dialog at $box"
  [ "$before" -gt 2000 ] || fail "too little of the canvas is left beside the dialog to judge ($before pixels)"
  [ $((now * 10)) -ge $((before * 9)) ] || fail "$what: the canvas does not show the frame ($now of $before green pixels)"
}

picture=$work/media/green.png
ffmpeg -loglevel error -f lavfi -i color=c=0x20d040:size=640x360 -frames:v 1 "$picture"

# A window manager as on a desktop: it places, stacks, focuses and moves
# the dialogs.
openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" || fail "the window manager did not start"

"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
focus "$editor_window"
wait_settled "$editor_window" || fail "the main window never settled"
bin_item="236 144" # the first item of My Media

# --- A picture on the timeline: the canvas shows it --------------------------
import_media "$picture"
wait_settled "$editor_window" || fail "the main window never settled after the import"
# The keys that add the picture go to whichever window has the focus: on a
# busy machine the window manager may not have handed it back yet.
focus "$editor_window"
# The project takes the picture's size.
# shellcheck disable=SC2086
onto_timeline $bin_item Return || fail "the match question stayed open"
shown=
for _ in $(seq 1 100); do
  grab canvas-before
  # shellcheck disable=SC2086
  [ "$(green "$work/canvas-before.raw" $canvas_area 0 0 -1 -1)" -gt 50000 ] && shown=1 && break
  sleep 0.2
done
shot placed
[ -n "$shown" ] || fail "the canvas does not show the placed picture"

# --- (1) Save As over the canvas ---------------------------------------------
focus "$editor_window"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window '^Save As$') || fail "Ctrl+S showed no save dialog"
wait_settled "$dialog" || fail "Save As never settled"
# The chooser is about as wide as the canvas: moved to the screen's left
# edge, it leaves the picture's right part to judge.
xdotool windowmove --sync "$dialog" 0 200 2>/dev/null || xdotool windowmove "$dialog" 0 200
# The canvas it uncovered drawn again, the dialog over it.
wait_settled "$editor_window" || fail "the main window never settled after Save As moved"
shot save-as
canvas_shows_frame save-as "$dialog"
focus "$dialog"
xdotool key Escape
wait_no_window '^Save As$' || fail "Escape did not close Save As"

# --- (2) The production assistant over the canvas; Detailed Settings over it
# Opens Detailed Settings from the assistant's first page four times and
# checks that it lies over the assistant each time.
# Fails unless the window CHILD lies centred, within a few pixels, over
# the window OWNER on the screen; WHAT names them in the message.
centred_over() {
  local child=$1 owner=$2 what=$3 cx0 cy0 cx1 cy1 ox0 oy0 ox1 oy1
  read -r cx0 cy0 cx1 cy1 < <(window_box "$child")
  read -r ox0 oy0 ox1 oy1 < <(window_box "$owner")
  echo "$what: at $cx0 $cy0 $cx1 $cy1 over $ox0 $oy0 $ox1 $oy1"
  local dx=$(((cx0 + cx1) - (ox0 + ox1))) dy=$(((cy0 + cy1) - (oy0 + oy1)))
  if [ "${dx#-}" -gt 8 ] || [ "${dy#-}" -gt 8 ]; then
    shot "$(echo "$what" | tr -c 'a-z0-9\n' '-')"
    fail "$what: at $cx0,$cy0, not over its owner at $ox0,$oy0"
  fi
}

# Opens Detailed Settings from the assistant's first page.
open_detailed() {
  local wx0 wy0 wx1 wy1
  read -r wx0 wy0 wx1 wy1 < <(window_box "$1")
  focus "$1"
  # The button sits right on the page, below the summary.
  xdotool mousemove --sync $((wx1 - 116)) $((wy0 + 433)) click 1
  wait_window '^Detailed Settings$' 100
}

# Opens Detailed Settings four times and checks that it lies over the
# assistant each time.
detailed_over_wizard() {
  local wizard=$1 round detailed
  for round in 1 2 3 4; do
    detailed=$(open_detailed "$wizard") || fail "the button showed no Detailed Settings ($2, round $round)"
    wait_settled "$detailed" || fail "Detailed Settings never settled ($2, round $round)"
    centred_over "$detailed" "$wizard" "Detailed Settings ($2, round $round)"
    focus "$detailed"
    xdotool key Escape
    wait_no_window '^Detailed Settings$' || fail "Escape did not close Detailed Settings"
  done
}

# Opens the assistant's Output Format list and checks that it drops right
# under its combo: the list's light grey frame runs along the combo's lower
# edge and down from its left end.
format_list_under_combo() {
  local wizard=$1 wx0 wy0 wx1 wy1 x y shown=
  read -r wx0 wy0 wx1 wy1 < <(window_box "$wizard")
  # The combo's left end and lower edge inside the assistant.
  x=$((wx0 + 373))
  y=$((wy0 + 182))
  focus "$wizard"
  xdotool mousemove --sync $((x + 100)) $((y - 12)) click 1
  for _ in $(seq 1 20); do
    grab "list-$2"
    if [ "$(pixels at "$work/list-$2.raw" $((x + 40)) "$y")" = "149 149 149" ] &&
      [ "$(pixels at "$work/list-$2.raw" "$x" $((y + 20)))" = "149 149 149" ]; then
      shown=1
      break
    fi
    sleep 0.2
  done
  if [ -z "$shown" ]; then
    shot "list-$2"
    fail "the Output Format list ($2) does not open under its combo at $x,$y"
  fi
  echo "the Output Format list ($2) opens under its combo"
  changes_and_settles "$wizard" xdotool key Escape || fail "Escape did not close the Output Format list ($2)"
}

focus "$editor_window"
xdotool key --clearmodifiers ctrl+p
wizard=$(wait_window '^Production Assistant$') || fail "Ctrl+P showed no production assistant"
wait_settled "$wizard" || fail "the production assistant never settled"
shot wizard
canvas_shows_frame wizard "$wizard"
format_list_under_combo "$wizard" "first current"
# The third format chosen, then the list again with it current.
read -r wx0 wy0 _ _ < <(window_box "$wizard")
changes_and_settles "$wizard" xdotool mousemove --sync $((wx0 + 473)) $((wy0 + 170)) click 1 ||
  fail "the Output Format list did not open"
changes_and_settles "$wizard" xdotool key Down Down Return || fail "the third format was not chosen"
format_list_under_combo "$wizard" "third current"
changes_and_settles "$wizard" xdotool mousemove --sync $((wx0 + 473)) $((wy0 + 170)) click 1 ||
  fail "the Output Format list did not open again"
changes_and_settles "$wizard" xdotool key Home Return || fail "the first format was not chosen again"
detailed_over_wizard "$wizard" first

# Another frame size and OK: the output-size warning opens over Detailed
# Settings; its Cancel keeps Detailed Settings open.
detailed=$(open_detailed "$wizard") || fail "the button showed no Detailed Settings"
wait_settled "$detailed" || fail "Detailed Settings never settled"
focus "$detailed"
xdotool key Tab Down Return # the size list, the next size, OK
warning=$(wait_window '^Warning$' 100) || fail "another frame size gave no output-size warning"
wait_settled "$warning" || fail "the output-size warning never settled"
centred_over "$warning" "$detailed" "the output-size warning"
focus "$warning"
xdotool key Escape
wait_no_window '^Warning$' || fail "Escape did not close the output-size warning"
focus "$detailed"
xdotool key Escape
wait_no_window '^Detailed Settings$' || fail "Escape did not close Detailed Settings"

# --- (3) Produced: one click on Finish closes the Complete window ------------
read -r wx0 wy0 wx1 wy1 < <(window_box "$wizard")
# Next, then Produce in its place, left of Cancel at the foot.
focus "$wizard"
changes_and_settles "$wizard" xdotool mousemove --sync $((wx1 - 170)) $((wy1 - 29)) click 1 ||
  fail "Next did not turn the assistant's page"
xdotool mousemove --sync $((wx1 - 170)) $((wy1 - 29)) click 1
wait_no_window '^Production Assistant$' || fail "the production assistant stayed open"
# The window that shows the run is titled as the program.
complete=
for _ in $(seq 1 600); do
  for id in $(xdotool search --onlyvisible --name '^Pixalto Velmora$' 2>/dev/null); do
    complete=$id
  done
  if [ -n "$complete" ] && [ -n "$(find "$HOME" -name '*.mp4' -size +0 2>/dev/null | head -n 1)" ]; then
    break
  fi
  sleep 0.1
done
[ -n "$complete" ] || fail "no window showed the produce"
wait_settled "$complete" 600 || fail "the Complete window never settled"
shot complete
read -r px0 py0 px1 py1 < <(window_box "$complete")
# A click on its title strip, as a user makes one to bring it forward, then
# one click on Finish, the button in the middle of its foot.
xdotool mousemove --sync $((px0 + 150)) $((py0 + 15)) click 1
wait_settled "$complete" || fail "the Complete window never settled after the click on its title"
xdotool mousemove --sync $(((px0 + px1) / 2)) $((py0 + 138)) click 1
closed=
for _ in $(seq 1 50); do
  xdotool search --onlyvisible --name '^Pixalto Velmora$' >/dev/null 2>&1 || { closed=1; break; }
  sleep 0.1
done
if [ -z "$closed" ]; then
  read -r qx0 qy0 _ _ < <(window_box "$complete")
  fail "one click on Finish did not close the Complete window (it went from $px0,$py0 to $qx0,$qy0)"
fi
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not come back"
wait_settled "$editor_window" || fail "the main window never settled after the produce"

# --- (4) After the produce: the assistant and Detailed Settings again ---------
focus "$editor_window"
xdotool key --clearmodifiers ctrl+p
wizard=$(wait_window '^Production Assistant$') || fail "Ctrl+P showed no production assistant"
wait_settled "$wizard" || fail "the production assistant never settled again"
detailed_over_wizard "$wizard" again
focus "$wizard"
xdotool key Escape
wait_no_window '^Production Assistant$' || fail "Escape did not close the production assistant"

echo "dialogs desktop run passed"
