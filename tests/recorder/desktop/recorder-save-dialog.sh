#!/usr/bin/env bash
# The Save File dialog at the end of a recording, on a private X display
# under a window manager, at 100 % and at 200 % (Xft.dpi 192): the
# dialog stands over the recorder's window, wholly on the screen, in a
# place it names itself, not where the manager puts windows of no place.
#   recorder-save-dialog.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server or the tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool xprop openbox ffmpeg)
display_size=3840x2160
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=save-dialog
source "$(dirname "$0")/recorder-session.sh"

openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
wait_for "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" 100 ||
  fail "the window manager did not start"
# The server forgets its resources when its last client leaves.
xprop -root -spy _XKB_RULES_NAMES >/dev/null 2>&1 &
pids+=($!)
screen_w=${display_size%x*} screen_h=${display_size#*x}

for dpi in 96 192; do
  xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t%s' "$dpi")"
  # A temporary folder of each run's own: the run before leaves its
  # recording there, which would be offered again.
  recorder_temp=$work/temp-$dpi
  mkdir -p "$recorder_temp"
  recorder_prompt=1
  recorder_settings ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:0
  start_recorder "recorder-$dpi"
  # The window low on the screen's left, far from the top right where the
  # window manager puts a window that asks for no place.
  xdotool windowmove "$window" 40 1300
  wait_for "eval \"\$(xdotool getwindowgeometry --shell $window)\"; [ \$X -le 100 ] && [ \$Y -ge 1250 ]" 50 ||
    fail "the recorder's window did not move"
  wait_settled "$window" || fail "the recorder's window never settled"
  eval "$(xdotool getwindowgeometry --shell "$window")"
  win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT

  xdotool key F9
  wait_for "grep -q 'recording started' '$work/recorder-$dpi.log'" 300 || fail "$dpi DPI: F9 did not start a recording"
  # Something to save: a first piece of the picture on the disk.
  wait_for "grep -q 'the picture is on the disk' '$work/recorder-$dpi.log'" 300 ||
    fail "$dpi DPI: the recording wrote nothing"
  xdotool key F10
  dialog=
  wait_for "dialog=\$(xdotool search --onlyvisible --name '^Save File' | head -n 1); [ -n \"\$dialog\" ]" 100 ||
    fail "$dpi DPI: F10 showed no Save File dialog"
  wait_settled "$dialog" || fail "$dpi DPI: the Save File dialog never settled"
  shot "asked-$dpi"
  xprop -id "$dialog" WM_NORMAL_HINTS | grep -q 'specified location' ||
    fail "$dpi DPI: the Save File dialog leaves its place to the window manager"
  eval "$(xdotool getwindowgeometry --shell "$dialog")"
  echo "$dpi DPI: the recorder's window at $win_x,$win_y ${win_w}x$win_h, the Save File dialog at $X,$Y ${WIDTH}x$HEIGHT"
  centre_x=$((X + WIDTH / 2)) centre_y=$((Y + HEIGHT / 2))
  [ "$centre_x" -gt "$win_x" ] && [ "$centre_x" -lt $((win_x + win_w)) ] && [ "$centre_y" -gt "$win_y" ] &&
    [ "$centre_y" -lt $((win_y + win_h)) ] || fail "$dpi DPI: the Save File dialog does not stand over the recorder's window"
  [ "$X" -ge 0 ] && [ "$Y" -ge 0 ] && [ $((X + WIDTH)) -le "$screen_w" ] && [ $((Y + HEIGHT)) -le "$screen_h" ] ||
    fail "$dpi DPI: the Save File dialog reaches past the screen"
  kill -KILL "$recorder_pid"
  wait "$recorder_pid" 2>/dev/null || true
  wait_for "! xdotool search --onlyvisible --name '^Save File' >/dev/null 2>&1" 50 || fail "the dialog outlived its recorder"
  echo "$dpi DPI: the Save File dialog stands over the recorder's window"
done
