#!/usr/bin/env bash
# The recorder's question about a recording left by a recorder that died,
# on a private X display under a window manager, answered as a user does:
# closed with Escape, with its close picture and with the window manager's
# close (Alt+F4) it keeps the files and the next start asks again; only its
# Cancel button deletes them. A kept recording whose save fails again says
# so over the recorder's window, wherever the window stands, as its status
# line's details do, and the next start offers it as a
# recording that was not saved, not as one that did not finish.
#   recorder-recovery.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server or the tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool xprop openbox ffmpeg)
# Wide enough that the window moved to a corner leaves the screen's middle.
display_size=1920x1080
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=recovery
source "$(dirname "$0")/recorder-session.sh"

openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
wait_for "xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'" 100 ||
  fail "the window manager did not start"

recorder_settings ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:0
# What a recorder killed while recording leaves: its work folder, named
# after a process that no longer runs, holding the temporary video.
leftover=$work/temp/velmora-recorder-999999999
mkdir -p "$leftover"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 -pix_fmt yuv420p \
  "$leftover/~temp-20270101_1000_00.mp4"
video=$leftover/~temp-20270101_1000_00.mp4

ended() { ! kill -0 "$recorder_pid" 2>/dev/null; }
stop_recorder() {
  kill -TERM "$recorder_pid"
  wait_for ended 300 || fail "the recorder did not end after SIGTERM"
}

# The question, focused.
focus_box() {
  find_box
  [ -n "$box" ] && [ "$box" != "$window" ] || fail "no box shows beside the recorder's window"
  xdotool windowfocus --sync "$box" 2>/dev/null || xdotool windowfocus "$box"
}

# Starts the recorder and waits for its question about the leftover.
offered() {
  start_recorder "$1"
  wait_for "grep -q 'recorder: offering the unfinished recording' '$work/$1.log'" 300 ||
    fail "$1: the start did not offer the recording"
  settled_box "$1: the question"
  focus_box
}

# The places of the box's close picture and Cancel button at 96 DPI.
click_in_box() {
  xdotool mousemove --sync $((box_x + $1)) $((box_y + $2)) click 1
}

for way in escape close-picture window-manager; do
  offered "$way"
  shot "$way-asked"
  case $way in
    escape) xdotool key --clearmodifiers Escape ;;
    close-picture) click_in_box $((box_w - 1 - 15)) $((2 + 13)) ;;
    window-manager) xdotool key --clearmodifiers alt+F4 ;;
  esac
  wait_for "grep -q 'recorder: the unfinished recording .* is kept' '$work/$way.log'" 100 ||
    fail "$way: closing the question did not keep the recording"
  grep -q 'was deleted' "$work/$way.log" && fail "$way: closing the question deleted the recording"
  [ -s "$video" ] || fail "$way: closing the question lost the recording's video"
  stop_recorder
  echo "$way: the question closed, the recording kept"
done

# Cancel, the button the question names, deletes it.
offered cancel
click_in_box $((box_w - 10 - 33)) $((box_h - 15 - 11))
wait_for "grep -q 'recorder: the unfinished recording .* was deleted' '$work/cancel.log'" 100 ||
  fail "Cancel did not delete the recording"
[ ! -e "$leftover" ] || fail "Cancel left the recording's folder"
stop_recorder
echo "cancel: the recording deleted"

# A kept recording whose save fails again (its sound is no sound): the
# failure shows over the recorder's window.
mkdir -p "$leftover"
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x240:rate=25:duration=2 -c:v libx264 -pix_fmt yuv420p "$video"
head -c 4096 /dev/urandom >"$leftover/~temp-20270101_1000_00-microphone.wav"
offered failing
# The window in the screen's lower right corner, away from its middle,
# where a box that does not follow its window would open.
xdotool windowmove "$window" 1180 560
wait_for "eval \"\$(xdotool getwindowgeometry --shell $window)\"; [ \$X -ge 1100 ] && [ \$Y -ge 500 ]" 50 ||
  fail "the recorder's window did not move"
focus_box
eval "$(xdotool getwindowgeometry --shell "$window")"
win_x=$X win_y=$Y win_w=$WIDTH win_h=$HEIGHT
xdotool key --clearmodifiers Return
wait_for "grep -q 'recorder: the save failed' '$work/failing.log'" 300 || fail "the save of the kept recording did not fail"
settled_box "the failure"
shot save-failed
echo "the recorder's window at $win_x,$win_y ${win_w}x$win_h, the failure at $box_x,$box_y ${box_w}x$box_h"
centre_x=$((box_x + box_w / 2)) centre_y=$((box_y + box_h / 2))
[ "$centre_x" -gt "$win_x" ] && [ "$centre_x" -lt $((win_x + win_w)) ] && [ "$centre_y" -gt "$win_y" ] &&
  [ "$centre_y" -lt $((win_y + win_h)) ] || fail "the failure does not show over the recorder's window"
# The status line's Details link reads the whole failure in a box of its
# own, over the window too.
# Its Finish button, at the foot of its middle.
click_in_box $((box_w / 2)) $((box_h - 15 - 11))
wait_for "[ \$(xdotool search --onlyvisible --name 'Video Recorder' | wc -l) -eq 1 ]" 100 ||
  fail "Finish left the failure open"
wait_settled "$window" || fail "the recorder's window never settled after Finish"
grab_without_pointer "$work/status.raw"
read -r link_x link_y < <(python3 - "$work/status.raw" "${display_size%x*}" "$win_x" "$win_y" "$win_w" "$win_h" <<'PY'
import sys
path, width, x0, y0, w, h = sys.argv[1], *map(int, sys.argv[2:])
data = open(path, "rb").read()
link = (0x4A, 0x9B, 0xE8)
xs, ys = [], []
for y in range(y0, y0 + h):
    for x in range(x0, x0 + w):
        i = (y * width + x) * 3
        if max(abs(a - b) for a, b in zip(data[i:i + 3], link)) < 40:
            xs.append(x)
            ys.append(y)
# The topmost run of rows in the colour: the lists' arrows below share it.
top = min(ys, default=0)
xs = [x for x, y in zip(xs, ys) if y <= top + 15]
ys = [y for y in ys if y <= top + 15]
print("%d %d" % ((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2) if xs else "0 0")
PY
)
[ "$link_x" -gt 0 ] || fail "the status line shows no Details link"
xdotool mousemove --sync "$link_x" "$link_y" click 1
settled_box "the Details link's box"
shot details
echo "the details at $box_x,$box_y ${box_w}x$box_h"
centre_x=$((box_x + box_w / 2)) centre_y=$((box_y + box_h / 2))
[ "$centre_x" -gt "$win_x" ] && [ "$centre_x" -lt $((win_x + win_w)) ] && [ "$centre_y" -gt "$win_y" ] &&
  [ "$centre_y" -lt $((win_y + win_h)) ] || fail "the details do not show over the recorder's window"
xdotool key --clearmodifiers Return
stop_recorder
[ -s "$video" ] || fail "the failed save lost the recording"
# The next start offers it as a recording that was not saved, and why.
offered unsaved
grep 'offering the unfinished recording' "$work/unsaved.log" | grep -q 'could not be saved' ||
  fail "the kept recording is not offered as one that was not saved"
grep 'offering the unfinished recording' "$work/unsaved.log" | grep -q 'did not finish' &&
  fail "the kept recording is offered as one that did not finish"
xdotool key --clearmodifiers Escape
wait_for "grep -q 'recorder: the unfinished recording .* is kept' '$work/unsaved.log'" 100 ||
  fail "closing the question did not keep the unsaved recording"
stop_recorder
echo "a failed save: shown over the window, offered again as not saved"
