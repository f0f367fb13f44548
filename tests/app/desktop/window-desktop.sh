#!/usr/bin/env bash
# The main window's own caption bar and borders on a private X display with
# a window manager: restore it with a double click on the empty caption,
# move it by the caption, size it by its right and bottom borders; then
# detach the display area, move its window by its caption and size it,
# attach it again and detach: the window comes back where it was, and again
# after a restart.
#   window-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server, the window manager or the
# input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool xprop openbox ffmpeg
on_private_display "$@"

work=$(mktemp -d)
editor_pid=
wm_pid=
cleanup() {
  signal_own TERM $editor_pid $wm_pid
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts"

shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$artifacts/window-$1.png" ||
    true
}

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  shot "failure"
  exit 1
}

# Polls a condition for up to 30 seconds.
wait_for() {
  for _ in $(seq 1 300); do
    if eval "$1"; then
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# X, Y, WIDTH and HEIGHT of a window.
geometry() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
}

maximised() {
  xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_VERT
}

# |a - b| <= slack
near() {
  local d=$(($1 - $2))
  [ "${d#-}" -le "${3:-4}" ]
}

# The window sits at X, Y with the size W x H, and still does once it has
# settled (the window manager may place it again after mapping it).
placed_at() {
  geometry "$1"
  near "$X" "$2" 2 && near "$Y" "$3" 2 && near "$WIDTH" "$4" 2 && near "$HEIGHT" "$5" 2 || return 1
  wait_settled "$1" || return 1
  geometry "$1"
  near "$X" "$2" 2 && near "$Y" "$3" 2 && near "$WIDTH" "$4" 2 && near "$HEIGHT" "$5" 2
}

# Moves the pointer and waits until the server has it there, which may
# never come while the window manager holds it for a move on a starved
# machine: bounded, and what the window shows is the check.
pointer_to() { timeout 10 xdotool mousemove --sync "$1" "$2" || true; }

# Presses at a point of a window, moves in steps by (dx, dy) and holds the
# button until the window shows the drag (`until`, a condition on its
# geometry, or 30 seconds), then releases and waits until the window stands
# still.  The window manager sizes and moves only on motion, and a busy
# editor may hand it the drag late, so while it holds the pointer steps a
# pixel aside and back.  With `start` > 0 the pointer first travels that far
# to the right, as a caption drag must before the window follows it.  With
# `busy` the editor is stopped from the press until the pointer has
# travelled, as a busy program would be; without it the pointer goes at a
# hand's pace, its pauses part of what is tried.
drag() {
  local window=$1 x=$2 y=$3 dx=$4 dy=$5 start=$6 until=$7 busy=${8:-}
  pointer_to "$x" "$y"
  sleep 0.2
  [ -n "$busy" ] && kill -STOP "$editor_pid"
  xdotool mousedown 1
  [ -z "$busy" ] && sleep 0.2
  if [ "$start" -gt 0 ]; then
    x=$((x + start))
    pointer_to "$x" "$y"
    [ -z "$busy" ] && sleep 0.3
  fi
  for step in 1 2 3 4 5 6 7 8 9 10; do
    pointer_to $((x + dx * step / 10)) $((y + dy * step / 10))
    [ -z "$busy" ] && sleep 0.05
  done
  [ -n "$busy" ] && kill -CONT "$editor_pid"
  local aside=0
  for _ in $(seq 1 150); do
    sleep 0.1
    eval "$until" && break
    aside=$((1 - aside))
    pointer_to $((x + dx + aside)) $((y + dy))
    sleep 0.1
    pointer_to $((x + dx)) $((y + dy))
  done
  sleep 0.2
  xdotool mouseup 1
  wait_settled "$window" || fail "the window never settled after the drag"
}

openbox --sm-disable >"$work/wm.log" 2>&1 &
wm_pid=$!
wait_for 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' || fail "the window manager did not start"

main_windows() {
  xdotool search --onlyvisible --name ' - Velmora$' 2>/dev/null || true
}

start_editor() {
  "$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  wait_for '[ -n "$(main_windows)" ]' || fail "the main window did not appear"
  editor_window=$(main_windows | head -n 1)
  wait_settled "$editor_window" || fail "the main window never settled"
}

quit_editor() {
  xdotool windowactivate --sync "$editor_window" 2>/dev/null || true
  xdotool key --clearmodifiers ctrl+w
  wait_for '! kill -0 $editor_pid 2>/dev/null' || fail "Ctrl+W did not end the editor"
  wait "$editor_pid" || fail "the editor ended with an error"
  editor_pid=
}

# The window of the detached display area: a second top-level with the title.
detached_window() {
  main_windows | grep -v "^$editor_window\$" | head -n 1
}
# Closes the detached display window with its own Alt+F4 and waits until it is gone.
close_detached() {
  xdotool windowactivate --sync "$detached" 2>/dev/null || true
  xdotool key --clearmodifiers alt+F4
  wait_for '[ -z "$(detached_window)" ]' || fail "the display window did not close"
}

detach() {
  # View, the Display Area submenu, its last entries: Full Screen, Detach.
  xdotool windowactivate --sync "$editor_window" 2>/dev/null || true
  changes_and_settles screen xdotool key --clearmodifiers alt+v || fail "Alt+V opened no menu"
  # Keys are handled in their order: Down is in the menu before Right.
  changes_and_settles screen xdotool key Down Right || fail "the Display Area submenu did not open"
  xdotool key Up Up Return
  wait_for '[ -n "$(detached_window)" ]' || fail "the display area did not come out in its own window"
  wait_settled "$(detached_window)" || fail "the display window never settled"
}

# --- First run: the main window by its own caption and borders --------------
start_editor
wait_for 'maximised $editor_window' || fail "the first start is not maximised"
geometry "$editor_window"
# The upper row's middle is the title, no button: a double click restores.
xdotool mousemove --sync $((X + WIDTH / 2)) $((Y + 12))
xdotool click --repeat 2 --delay 80 1
wait_for '! maximised $editor_window' || fail "a double click on the empty caption did not restore the window"
xdotool windowsize --sync "$editor_window" 1100 860
xdotool windowmove --sync "$editor_window" 100 40
wait_settled "$editor_window" || fail "the restored window never settled"
geometry "$editor_window"
near "$WIDTH" 1100 && near "$HEIGHT" 860 || fail "the restored window is ${WIDTH}x$HEIGHT"
shot "restored"

x0=$X y0=$Y
drag "$editor_window" $((X + WIDTH / 2 - 40)) $((Y + 12)) 150 90 16 \
  'geometry "$editor_window"; near "$X" $((x0 + 150)) 6 && near "$Y" $((y0 + 90)) 6'
geometry "$editor_window"
near "$X" $((x0 + 150)) 6 && near "$Y" $((y0 + 90)) 6 || fail "the caption drag moved the window to $X,$Y from $x0,$y0"
shot "moved"

w0=$WIDTH h0=$HEIGHT
drag "$editor_window" $((X + WIDTH - 1)) $((Y + HEIGHT / 2)) 120 0 0 'geometry "$editor_window"; near "$WIDTH" $((w0 + 120)) 6'
geometry "$editor_window"
near "$WIDTH" $((w0 + 120)) 6 || fail "the right border made the window $WIDTH wide from $w0"
near "$HEIGHT" "$h0" 2 || fail "the right border changed the height to $HEIGHT"
drag "$editor_window" $((X + WIDTH / 2)) $((Y + HEIGHT - 1)) 0 -80 0 'geometry "$editor_window"; near "$HEIGHT" $((h0 - 80)) 6'
geometry "$editor_window"
near "$HEIGHT" $((h0 - 80)) 6 || fail "the bottom border made the window $HEIGHT high from $h0"
# The editor sees the press only after the pointer has travelled: the
# border still follows from where the press was.
w1=$WIDTH
drag "$editor_window" $((X + WIDTH - 1)) $((Y + HEIGHT / 2)) -120 0 0 'geometry "$editor_window"; [ "$WIDTH" -ne "$w1" ]' busy
geometry "$editor_window"
near "$WIDTH" $((w1 - 120)) 6 || fail "a border drag the editor saw late made the window $WIDTH wide from $w1"
shot "sized"

# A double click on the empty caption maximises, another one gives the
# window its place and size back.
sx=$X sy=$Y sw=$WIDTH sh=$HEIGHT
xdotool mousemove --sync $((X + WIDTH / 2 - 40)) $((Y + 12))
xdotool click --repeat 2 --delay 80 1
wait_for 'maximised $editor_window' || fail "a double click on the empty caption did not maximise the window"
geometry "$editor_window"
near "$WIDTH" 1600 8 || fail "the maximised window is $WIDTH wide"
xdotool mousemove --sync $((X + WIDTH / 2 - 40)) $((Y + 12))
xdotool click --repeat 2 --delay 80 1
wait_for '! maximised $editor_window' || fail "a second double click did not restore the window"
wait_settled "$editor_window" || fail "the window restored again never settled"
geometry "$editor_window"
near "$X" "$sx" 2 && near "$Y" "$sy" 2 && near "$WIDTH" "$sw" 2 && near "$HEIGHT" "$sh" 2 ||
  fail "restored at $X,$Y ${WIDTH}x$HEIGHT, not $sx,$sy ${sw}x$sh"

# --- Detach, move, size, attach, detach again ------------------------------------
detach
detached=$(detached_window)
xdotool windowmove --sync "$detached" 300 150
wait_settled "$detached" || fail "the moved display window never settled"
# Moved by its own caption strip.
geometry "$detached"
px=$X py=$Y
drag "$detached" $((X + 200)) $((Y + 12)) 80 50 0 'geometry "$detached"; near "$X" $((px + 80)) 6 && near "$Y" $((py + 50)) 6'
geometry "$detached"
near "$X" $((px + 80)) 6 && near "$Y" $((py + 50)) 6 || fail "the display window's caption moved it to $X,$Y from $px,$py"
# Sized as the main window was, to a size of its own.
xdotool windowsize --sync "$detached" 760 470
wait_for 'geometry "$detached"; near "$WIDTH" 760 6 && near "$HEIGHT" 470 6' ||
  fail "the display window was sized to ${WIDTH}x$HEIGHT, not 760x470"
wait_settled "$detached" || fail "the sized display window never settled"
geometry "$detached"
dx=$X dy=$Y dw=$WIDTH dh=$HEIGHT
shot "detached"
# Closing the display window brings the display area back.
xdotool windowactivate --sync "$detached" 2>/dev/null || true
xdotool key --clearmodifiers alt+F4
wait_for '[ -z "$(detached_window)" ]' || fail "closing the display window did not attach the display area"
shot "attached"
detach
detached=$(detached_window)
placed_at "$detached" "$dx" "$dy" "$dw" "$dh" ||
  fail "detached again at $X,$Y ${WIDTH}x$HEIGHT, not $dx,$dy ${dw}x$dh"
shot "detached-twice"
close_detached
quit_editor

# --- Second run: the detached window comes back where it was --------------------
start_editor
detach
detached=$(detached_window)
placed_at "$detached" "$dx" "$dy" "$dw" "$dh" ||
  fail "after a restart the detached window came back at $X,$Y ${WIDTH}x$HEIGHT, not $dx,$dy ${dw}x$dh"
shot "detached-again"
close_detached

# --- Full screen: F opens it, Escape alone leaves it ----------------------------
# The full-screen display: a window of the editor's other than the main one,
# as large as the screen.
full_screen_window() {
  local w
  for w in $(xdotool search --onlyvisible --pid "$editor_pid" 2>/dev/null); do
    [ "$w" = "$editor_window" ] && continue
    geometry "$w"
    [ "$WIDTH" -eq 1600 ] && [ "$HEIGHT" -eq 1000 ] && { echo "$w"; return; }
  done
}
xdotool windowactivate --sync "$editor_window" 2>/dev/null || true
xdotool mousemove --sync 800 500
xdotool key --clearmodifiers f
wait_for '[ -n "$(full_screen_window)" ]' || fail "F did not show the display full screen"
wait_settled "$(full_screen_window)" || fail "the full-screen display never settled"
shot "full-screen"
# No click first: the keys go to the full-screen display as it opens.
xdotool key Escape
wait_for '[ -z "$(full_screen_window)" ]' || fail "Escape did not leave full screen"
quit_editor
echo "window desktop run passed"
