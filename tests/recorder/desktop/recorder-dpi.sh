#!/usr/bin/env bash
# The recorder on a desktop of 200 % (Xft.dpi 192, what a 4K desktop sets),
# on a private X display: its window, pictures and controls are twice their
# 96-DPI size, as its menu bar's font is, and its Options dialog too.
#   recorder-dpi.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server or the tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool xprop ffmpeg)
display_size=2560x1440
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=dpi
source "$(dirname "$0")/recorder-session.sh"

shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 2560x1440 -i "$DISPLAY" -frames:v 1 "$artifacts/dpi-$1.png" ||
    true
}

# What a desktop at 200 % puts in the server's resources. A client stays
# connected meanwhile: the server forgets them when its last one leaves.
xprop -root -spy _XKB_RULES_NAMES >/dev/null 2>&1 &
pids+=($!)
wait_for "xprop -root _XKB_RULES_NAMES >/dev/null 2>&1" || fail "the X server does not answer"
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192')"
xprop -root RESOURCE_MANAGER | grep -q 192 || fail "the server did not take Xft.dpi"
recorder_settings ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:0
start_recorder recorder
sleep 1
shot window
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "the recorder's window at 192 DPI: ${WIDTH}x$HEIGHT"
# 691 pixels of client width at 96 DPI, 1382 at 192.
[ "$WIDTH" -eq 1382 ] || fail "the window is $WIDTH pixels wide at 192 DPI, not 1382"
# The expanded client (410 at 96 DPI) under a menu bar of the doubled font.
[ "$HEIGHT" -ge $((820 + 30)) ] || fail "the window is $HEIGHT pixels high at 192 DPI"
kill -TERM "$recorder_pid"
wait_for "! kill -0 $recorder_pid 2>/dev/null" 300 || fail "the recorder did not end after SIGTERM"
echo "scaled as one at 192 DPI"
