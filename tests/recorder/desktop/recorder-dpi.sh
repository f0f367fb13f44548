#!/usr/bin/env bash
# The recorder on a desktop of 200 % (Xft.dpi 192, what a 4K desktop sets),
# on a private X display: its window, pictures and controls are twice their
# 96-DPI size, as its menu bar's font is, and its Options dialog too; the
# folder chooser of its options opens at twice its 96-DPI size too, in the
# dark colours. Its About box closes with Return.
#   recorder-dpi.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server or the tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool xprop ffmpeg python3)
display_size=2560x1440
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=dpi
source "$(dirname "$0")/recorder-session.sh"

# What a desktop at 200 % puts in the server's resources. A client stays
# connected meanwhile: the server forgets them when its last one leaves.
xprop -root -spy _XKB_RULES_NAMES >/dev/null 2>&1 &
pids+=($!)
wait_for "xprop -root _XKB_RULES_NAMES >/dev/null 2>&1" || fail "the X server does not answer"
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192')"
xprop -root RESOURCE_MANAGER | grep -q 192 || fail "the server did not take Xft.dpi"
recorder_settings ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:0
start_recorder recorder
wait_settled "$window" || fail "the recorder's window never settled"
shot window
eval "$(xdotool getwindowgeometry --shell "$window")"
echo "the recorder's window at 192 DPI: ${WIDTH}x$HEIGHT"
# 691 pixels of client width at 96 DPI, 1382 at 192.
[ "$WIDTH" -eq 1382 ] || fail "the window is $WIDTH pixels wide at 192 DPI, not 1382"
# The expanded client (410 at 96 DPI) under a menu bar of the doubled font.
[ "$HEIGHT" -ge $((820 + 30)) ] || fail "the window is $HEIGHT pixels high at 192 DPI"

# Help, the menu right of Tools, then its last entry, About; Return is OK.
# The keys go to the menu once it is open and drawn.
changes_and_settles "$window" xdotool mousemove --window "$window" 147 15 click 1 || fail "Tools did not open"
xdotool key Right Up Return
about=
wait_for "about=\$(xdotool search --onlyvisible --name '^About ' | head -n 1); [ -n \"\$about\" ]" ||
  fail "Help > About showed no About box"
wait_settled "$about" || fail "the About box never settled"
shot about
xdotool key Return
wait_for "! xdotool search --onlyvisible --name '^About ' >/dev/null 2>&1" 50 || fail "Return left the About box open"
echo "the About box closed with Return"

# Tools, then its last entry, Options...; in the options the first "..."
# button, the output folder's chooser.
changes_and_settles "$window" xdotool mousemove --window "$window" 147 15 click 1 || fail "Tools did not open"
xdotool key Up Return
options=
wait_for "options=\$(xdotool search --onlyvisible --name '^Options\$' | head -n 1); [ -n \"\$options\" ]" ||
  fail "Tools > Options showed no options"
wait_settled "$options" || fail "the options never settled"
eval "$(xdotool getwindowgeometry --shell "$options")"
xdotool mousemove --sync $((X + 1005)) $((Y + 366)) click 1
chooser=
wait_for "chooser=\$(xdotool search --onlyvisible --name '^Select Folder\$' | head -n 1); [ -n \"\$chooser\" ]" ||
  fail "the output folder's button showed no folder chooser"
wait_settled "$chooser" || fail "the folder chooser never settled"
shot folder-chooser
eval "$(xdotool getwindowgeometry --shell "$chooser")"
echo "the folder chooser at 192 DPI: ${WIDTH}x$HEIGHT"
# 800 x 500 at 96 DPI.
[ "$WIDTH" -ge 1600 ] && [ "$HEIGHT" -ge 1000 ] || fail "the folder chooser is ${WIDTH}x$HEIGHT at 192 DPI, not 1600x1000"
# Its folder list, in the middle, and its name field, near its foot, are dark.
grab_without_pointer "$work/chooser.raw"
for spot in "$((X + WIDTH / 2)) $((Y + HEIGHT / 2))" "$((X + WIDTH / 2)) $((Y + HEIGHT - 92))"; do
  read -r r g b < <(pixels at "$work/chooser.raw" $spot)
  echo "the folder chooser at $spot: $r $g $b"
  [ "$r" -lt 90 ] && [ "$g" -lt 90 ] && [ "$b" -lt 90 ] || fail "the folder chooser is light at $spot ($r $g $b)"
done
xdotool key Escape
wait_for "! xdotool search --onlyvisible --name '^Select Folder\$' >/dev/null 2>&1" || fail "Escape left the chooser open"

kill -TERM "$recorder_pid"
wait_for "! kill -0 $recorder_pid 2>/dev/null" 300 || fail "the recorder did not end after SIGTERM"
echo "scaled as one at 192 DPI"
