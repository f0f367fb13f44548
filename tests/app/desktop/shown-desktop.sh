#!/usr/bin/env bash
# What the editor shows without being asked twice, on a private X display,
# checked on the screen: the question about the missing media of a project
# lists every name, the last one too; a clip with sound dropped on a track
# is shown there while its waveform is made, with no pointer move, and its
# waveform runs to the clip's end; a caption
# whose editing ended (another caption came) is edited again from its menu,
# and the style popup's Top and Bold change it on the canvas and in the
# saved project.
#   shown-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool jq ffmpeg python3
on_private_display "$@"

work=$(mktemp -d)
editor_pid=
cleanup() {
  # An end request asks to save on a display, so the editor is ended hard.
  if [ -n "$editor_pid" ]; then
    kill -9 "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/m" "$work/media" "$work/projects"

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  shot failure
  exit 1
}

# A screenshot kept for a look, and the same screen as raw RGB to measure;
# neither draws the pointer.
shot() {
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 \
    "$artifacts/shown-$1.png" || true
}
grab() {
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$work/$1.raw"
  shot "$1"
}

start_editor() {
  "$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
  focus "$editor_window"
}
quit_editor() {
  focus "$editor_window"
  xdotool key --clearmodifiers ctrl+w
  wait_exit "$editor_pid" || fail "Ctrl+W did not end the editor"
  wait "$editor_pid" || fail "the editor ended with an error"
  editor_pid=
}
save_as() {
  rm -f "$1"
  focus "$editor_window"
  xdotool key --clearmodifiers ctrl+s
  local dialog
  dialog=$(wait_window '^Save As$') || fail "Ctrl+S showed no save dialog"
  type_into_dialog "$dialog" "$1"
  for _ in $(seq 1 300); do
    [ -s "$1" ] && break
    sleep 0.1
  done
  # The file is renamed into place whole: once there, it is complete.
  [ -s "$1" ] || fail "the project was not saved"
}

# Where things are at the first start (the window fills the 1600 x 1000
# display).
bin_item="236 144"     # the first item of My Media
track1_y=955           # the middle of Track 1
captions_tab="68 456"
add_caption="388 623"  # the Captions pane's add button
edit_options="492 622" # the caption pane's Edit Options button
popup_bold="581 669"
popup_top="629 917"

# --- The missing media of a project, every name in the question -----------------
names=24
list=
for i in $(seq -w 1 "$names"); do
  ffmpeg -loglevel error -f lavfi -i testsrc=size=64x36:rate=10:duration=0.5 -pix_fmt yuv420p "$work/m/c$i.mp4"
  list+="\"$work/m/c$i.mp4\" "
done
missing_project="$work/projects/missing.vmpx"
start_editor
import_media "$list"
wait_settled "$editor_window" || fail "the main window never settled after the import"
save_as "$missing_project"
quit_editor
[ "$(jq '.mediabin | length' "$missing_project")" -eq "$names" ] || fail "the bin does not hold the $names clips"
rm -rf "$work/m"

start_editor
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window '^Open$') || fail "Ctrl+O showed no open dialog"
type_into_dialog "$dialog" "$missing_project"
question=$(wait_window '^Velmora$') || fail "no question about the missing media"
wait_settled "$question" || fail "the question never settled"
grab missing-question
eval "$(xdotool getwindowgeometry --shell "$question")"
echo "the question: ${WIDTH}x$HEIGHT at $X,$Y"
[ $((Y + HEIGHT)) -le 1000 ] || fail "the question reaches below the screen"
# The text's lines, between the picture's column and the right margin,
# above the buttons: the heading, "Missing:", then one line a name, all of
# the same width; the last one is the last name.
pixels lines "$work/missing-question.raw" $((X + 104)) $((Y + 40)) $((X + WIDTH - 20)) $((Y + HEIGHT - 45)) \
  >"$work/lines.txt" || true
cp "$work/lines.txt" "$artifacts/shown-missing-lines.txt"
python3 - "$work/lines.txt" "$names" <<'EOF' || fail "the question does not show every missing name"
import sys
lines = [tuple(int(v) for v in l.split()) for l in open(sys.argv[1]) if l.strip()]
names = int(sys.argv[2])
print("%d lines of text" % len(lines))
if len(lines) < names + 2:
    sys.exit("%d lines shown for %d names" % (len(lines), names))
widths = [x1 - x0 for (_, _, x0, x1) in lines[-names:]]
if max(widths) - min(widths) > 12:
    sys.exit("the last %d lines are not the names: widths %s" % (names, widths))
EOF
focus "$question"
xdotool key Escape
wait_no_window '^Velmora$' || fail "the question stayed open"
quit_editor

# --- A clip with sound, shown on its track at once ---------------------------------
clip=$work/media/clip.mp4
ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30:duration=10 -f lavfi \
  -i sine=frequency=440:duration=10 -pix_fmt yuv420p -shortest "$clip"
start_editor
import_media "$clip"
wait_settled "$editor_window" || fail "the main window never settled after the import"
grab before-drop
x1=335
# shellcheck disable=SC2086
drag $bin_item "$x1" "$track1_y"
# The question whether the project takes the media's size: yes, answered
# with a key.
if question=$(wait_window '^Velmora$' 50); then
  focus "$question"
  xdotool key Return
  wait_no_window '^Velmora$' || fail "the match question stayed open"
fi
# The waveform is made meanwhile; the pointer stays where the drop left it.
# Its waveform (the tone, flat) runs along the foot of the clip to its end,
# in the timeline's waveform colour: polled until it does.
waveform_shown() {
  local dx
  for dx in 8 60 100; do
    pixels holds "$work/clip-dropped.raw" $((x1 + dx)) "$track1_y" $((track1_y + 30)) 108 131 153 || return 1
  done
}
for _ in $(seq 1 120); do
  grab clip-dropped
  waveform_shown && break
  sleep 0.25
done
for dx in 8 60 100; do
  pixels holds "$work/clip-dropped.raw" $((x1 + dx)) "$track1_y" $((track1_y + 30)) 108 131 153 ||
    fail "the clip's waveform is not shown $dx pixels after its start"
done
for dx in 8 30 60 90; do
  pixels differs "$work/before-drop.raw" "$work/clip-dropped.raw" $((x1 + dx)) "$track1_y" ||
    fail "the track does not show the dropped clip $dx pixels after its start"
done

# --- A caption edited again, and restyled ----------------------------------------
# shellcheck disable=SC2086
changes_and_settles "$editor_window" xdotool mousemove $captions_tab click 1 || fail "the Captions tab did not open"
# shellcheck disable=SC2086
changes_and_settles "$editor_window" xdotool mousemove $add_caption click 1 || fail "no caption was added"
changes_and_settles "$editor_window" xdotool type --delay 60 "First words" || fail "the typed caption never showed"
grab first-caption
# The second caption, at 15 seconds, ends the first one's editing.
changes_and_settles "$editor_window" xdotool mousemove 270 760 click 1 || fail "the click on the ruler did nothing"
# shellcheck disable=SC2086
changes_and_settles "$editor_window" xdotool mousemove $add_caption click 1 || fail "no second caption was added"
changes_and_settles "$editor_window" xdotool type --delay 60 "Second" || fail "the second caption never showed"
grab second-caption
# The first caption's menu: its last entries are Edit Caption Text and
# Clear Caption Text.
changes_and_settles "$editor_window" xdotool mousemove 125 "$track1_y" click 3 || fail "the caption's menu did not open"
changes_and_settles "$editor_window" xdotool key Up Up Return || fail "Edit Caption Text did nothing"
grab edited-again
# The caption pane shows the first caption again, as it was when typed.
python3 - "$work/first-caption.raw" "$work/second-caption.raw" "$work/edited-again.raw" <<'EOF' ||
import sys
W = 1600
def load(p):
    return open(p, "rb").read()
first, second, again = (load(p) for p in sys.argv[1:])
def differing(a, b):
    n = 0
    for y in range(470, 600):
        for x in range(480, 1580, 2):
            i = (y * W + x) * 3
            if max(abs(a[i + k] - b[i + k]) for k in range(3)) > 40:
                n += 1
    return n
print("caption pane: %d pixels apart from the first caption, %d from the second" %
      (differing(first, again), differing(second, again)))
if differing(first, again) > 40 or differing(second, again) < 200:
    sys.exit(1)
EOF
  fail "Edit Caption Text did not bring the first caption back into the caption pane"

# Bold and Top from the style popup, with nothing selected.
# shellcheck disable=SC2086
changes_and_settles "$editor_window" xdotool mousemove $edit_options click 1 || fail "Edit Options showed no popup"
# shellcheck disable=SC2086
changes_and_settles "$editor_window" xdotool mousemove $popup_top click 1 || fail "Top did nothing in the popup"
# shellcheck disable=SC2086
changes_and_settles "$editor_window" xdotool mousemove $popup_bold click 1 || fail "Bold did nothing in the popup"
grab styled-popup
# A press on the canvas closes the popup.
changes_and_settles "$editor_window" xdotool mousemove 1500 300 click 1 || fail "the press on the canvas did nothing"
grab styled
# The caption's text on the canvas (above the caption pane): in the lower
# part of the picture before, in its upper part now, and wider, its
# letters bold.
python3 - "$work/first-caption.raw" "$work/styled.raw" <<'EOF' ||
import sys
W = 1600
before, after = (open(p, "rb").read() for p in sys.argv[1:3])
def text(data, top, bottom):
    xs = [x for y in range(top, bottom) for x in range(480, 1580)
          if min(data[(y * W + x) * 3:(y * W + x) * 3 + 3]) > 150]
    return (len(xs), max(xs) - min(xs) if xs else 0)
upper, lower = (62, 250), (250, 450)
(below, width_before), (above, _) = text(before, *lower), text(before, *upper)
(below_after, _), (above_after, width_after) = text(after, *lower), text(after, *upper)
print("caption: before %d pixels below, %d above, %d wide; after %d below, %d above, %d wide" %
      (below, above, width_before, below_after, above_after, width_after))
if not (below > 50 and above == 0):
    sys.exit("the first caption was not at the bottom")
if not (above_after > 50 and below_after == 0):
    sys.exit("the caption did not move to the top")
if width_after < width_before * 1.04:
    sys.exit("the caption's text is not bold")
EOF
  fail "Top and Bold did not restyle the caption on the canvas"

project="$work/projects/captions.vmpx"
# Out of the caption editor, which keeps Ctrl+S for itself (input is
# handled in its order: the focus has moved before the keys come).
xdotool mousemove 1500 800 click 1
save_as "$project"
cp "$project" "$artifacts/shown-captions.vmpx"
[ "$(jq '.globalcaptionattributes.position' "$project")" = 2 ] ||
  fail "the saved project does not keep the caption at the top: $(jq -c '.globalcaptionattributes' "$project")"
bold=$(jq -c '[.timeline.tracks[]?.telements[]? | select(._type == "CAPTION")
  | select(.attributes.text | startswith("First words")) | .attributes.textAttribute[]?
  | select(.name == 0) | [.rangeStart, .rangeEnd]]' "$project")
echo "bold runs of the first caption: $bold"
[ "$bold" = "[[1,11]]" ] || fail "the first caption's text is not bold in the saved project: $bold"

quit_editor
echo "shown passed"
