#!/usr/bin/env bash
# A user's first filter: a clip dragged from the bin onto the track is the
# selection at once, and a filter dragged from the library straight onto it
# (nothing clicked between) is applied to it, on the screen and in the
# saved project.
#   filter-drop-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool jq ffmpeg python3
on_private_display "$@"

begin_run
use_private_folders
mkdir -p "$artifacts" "$work/media" "$work/projects"
project="$work/projects/filter.vmpx"
clip=$work/media/clip.mp4

fail() {
  [ -f "$project" ] && cp "$project" "$artifacts/filter-drop-failure.vmpx"
  fail_with_screen "$artifacts/filter-drop-failure.png" "$@"
}

# Where things are at the first start (the window fills the 1600 x 1000
# display).
bin_item="236 144"   # the first item of My Media
track1_y=955         # the middle of Track 1, the only track
above_y=800          # the empty area above the tracks
origin_x=105         # time 0 of the timeline, right of the track headers
filters_tab="60 373"
exposure="230 242"   # the third filter of the Filters tab: Exposure, kind 5

ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30:duration=10 -pix_fmt yuv420p "$clip"

"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
focus "$editor_window"
wait_settled screen || fail "the main window never settled"

# The item's picture is in My Media once the bin has decoded it.
grab_screen "$work/empty-bin.raw"
import_media "$clip"
shown=
for _ in $(seq 1 120); do
  grab_screen "$work/imported.raw"
  # shellcheck disable=SC2086
  pixels differs "$work/empty-bin.raw" "$work/imported.raw" $bin_item && shown=1 && break
  sleep 0.25
done
[ -n "$shown" ] || fail "My Media shows no item after the import"
wait_settled screen || fail "My Media never settled after the import"

# The clip onto Track 1; the project takes the media's size when asked.
x1=$((origin_x + 230))
grab_screen "$work/before-drop.raw"
# shellcheck disable=SC2086
drag $bin_item "$x1" "$track1_y"
question=$(wait_window '^Velmora$' 100 || true)
if [ -n "$question" ]; then
  focus "$question"
  xdotool key Return
  wait_no_window '^Velmora$' || fail "the match question stayed open"
fi
shown=
for _ in $(seq 1 120); do
  grab_screen "$work/dropped.raw"
  pixels differs "$work/before-drop.raw" "$work/dropped.raw" $((x1 + 6)) "$track1_y" && shown=1 && break
  sleep 0.25
done
[ -n "$shown" ] || fail "the track does not show the dropped clip"
save_screen "$artifacts/filter-drop-placed.png"

# Straight on, with the new clip still the selection: the Filters tab, and
# Exposure dragged onto the clip.
# shellcheck disable=SC2086
changes_and_settles screen xdotool mousemove $filters_tab click 1 || fail "the Filters tab did not open"
# shellcheck disable=SC2086
drag $exposure $((x1 + 40)) "$track1_y"
save_screen "$artifacts/filter-drop-dropped.png"

# Saved as a user saves (Ctrl+S asks for a name the first time).
focus "$editor_window"
xdotool mousemove 1500 "$above_y" click 1
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window '^Save As$') || fail "Ctrl+S showed no save dialog"
type_into_dialog "$dialog" "$project"
# The file is renamed into place whole: once there, it is complete.
for _ in $(seq 1 300); do
  [ -s "$project" ] && break
  sleep 0.1
done
[ -s "$project" ] || fail "the project was not saved"
cp "$project" "$artifacts/filter-drop.vmpx"

kinds=$(jq -c --arg clip "$clip" \
  '[.timeline.tracks[].telements[]? | select(._type == "VIDEO" and (tostring | contains($clip))) | [.attributesLayers[]?.layertype]]' \
  "$project")
echo "filter kinds of the clips: $kinds"
[ "$kinds" = "[[5]]" ] || fail "the clip just placed does not hold Exposure (kind 5): $kinds"

kill -9 "$editor_pid" 2>/dev/null && wait "$editor_pid" 2>/dev/null || true
editor_pid=
echo "filter drop passed"
