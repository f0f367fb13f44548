#!/usr/bin/env bash
# A new user's first edit, driven by pointer and keys on a private X display,
# checked on the screen and in the saved project together: a clip dragged
# from the bin onto an empty track and again beside itself lands at the
# pointer, and the track shows it at once; "Hello world" typed into the text
# pane and into a caption is that text and plays nothing; the third filter
# flicked onto the clip is the one applied; two seconds of playback leave the
# frame at the playhead on the canvas; with many tracks the timeline's
# scroll bar shows a thumb.
#   journey-desktop.sh <folder of velmora-editor> <screenshot folder>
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
  # Ended at once: an end request would write the recovery copy into the
  # folders being removed.
  [ -n "$editor_pid" ] && signal_own KILL "$editor_pid" && wait "$editor_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/media" "$work/projects"
project="$work/projects/journey.vmpx"
clip=$work/media/clip.mp4

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  shot failure
  [ -f "$project" ] && cp "$project" "$artifacts/journey-failure.vmpx"
  exit 1
}

# A screenshot kept for a look, and the same screen as raw RGB to measure.
shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$artifacts/journey-$1.png" ||
    true
}
grab() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 -f rawvideo -pix_fmt rgb24 \
    "$work/$1.raw"
}

# Grabs the screen as NAME until the pixel at X Y differs from the grab
# BASE, for at most SECONDS: a busy editor shows a change late, never on a
# fixed beat.
wait_change() {
  local base=$1 name=$2 x=$3 y=$4 limit=${5:-30} i
  for i in $(seq 1 $((limit * 4))); do
    grab "$name"
    pixels differs "$work/$base.raw" "$work/$name.raw" "$x" "$y" && return 0
    sleep 0.25
  done
  return 1
}
# The same for any pixel of the area X0 Y0 X1 Y1.
wait_area_change() {
  local base=$1 name=$2 x0=$3 y0=$4 x1=$5 y1=$6 limit=${7:-30} i
  for i in $(seq 1 $((limit * 4))); do
    grab "$name"
    pixels changed "$work/$base.raw" "$work/$name.raw" "$x0" "$y0" "$x1" "$y1" && return 0
    sleep 0.25
  done
  return 1
}
# Grabs the screen as NAME until two grabs in a row agree at X Y: what the
# editor draws after an action has settled.
wait_still() {
  local name=$1 x=$2 y=$3 limit=${4:-30} i
  grab "$name"
  for i in $(seq 1 $((limit * 4))); do
    sleep 0.25
    cp "$work/$name.raw" "$work/$name-previous.raw"
    grab "$name"
    pixels differs "$work/$name-previous.raw" "$work/$name.raw" "$x" "$y" || return 0
  done
  return 1
}

# After typing: the area changed from the grab before-typing and then
# stood still, so every key has been handled.
typed_and_still() {
  local name=$1 x0=$2 y0=$3 x1=$4 y1=$5
  wait_area_change before-typing "$name" "$x0" "$y0" "$x1" "$y1" 10 || return 1
  wait_still "$name" $(((x0 + x1) / 2)) $(((y0 + y1) / 2))
}

# Polls the player's time display until it shows something other than the
# given reading.
wait_player_time_not() {
  local i
  for i in $(seq 1 120); do
    [ "$(player_time)" != "$1" ] && return 0
    sleep 0.25
  done
  return 1
}

wait_window() {
  local id
  for _ in $(seq 1 600); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# The question whether the project takes the media's size: yes, so that the
# canvas shows the clip's own pixels.
answer_match_question() {
  local question=
  for _ in $(seq 1 30); do
    question=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1 || true)
    [ -n "$question" ] && break
    sleep 0.1
  done
  if [ -n "$question" ]; then
    focus "$question"
    xdotool key Return
    wait_no_window '^Velmora$' || fail "the match question stayed open"
  fi
}

save() {
  rm -f "$project"
  focus "$editor_window"
  # Out of the text boxes, which keep Ctrl+S for themselves: a click on the
  # empty timeline (input is handled in its order: the focus has moved
  # before the keys come).
  xdotool mousemove 1500 "$above_y" click 1
  xdotool key --clearmodifiers ctrl+s
  if [ ! -s "$project.saved-once" ]; then
    dialog=$(wait_window '^Save As$') || fail "Ctrl+S showed no save dialog"
    type_into_dialog "$dialog" "$project"
    echo 1 >"$project.saved-once"
  fi
  for _ in $(seq 1 300); do
    [ -s "$project" ] && break
    sleep 0.1
  done
  # The file is renamed into place whole: once there, it is complete.
  [ -s "$project" ] || fail "the project was not saved"
  cp "$project" "$artifacts/journey-$1.vmpx"
}

# The elements of the saved project, one JSON object a line, with the index
# of their track.
elements() {
  jq -c '.timeline.tracks | to_entries[] | .key as $t | .value.telements[]? | . + {track: $t}' "$project"
}
clip_begins() {
  elements | jq -r --arg clip "$clip" 'select(tostring | contains($clip)) | .begintimestamp' | sort -g
}

ffmpeg -loglevel error -f lavfi -i testsrc2=size=640x360:rate=30:duration=10 -pix_fmt yuv444p "$clip"

"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
focus "$editor_window"
eval "$(xdotool getwindowgeometry --shell "$editor_window")"
# The window fills the display; every place below is inside it.
[ "$X" -le 2 ] && [ "$Y" -le 2 ] && [ "$WIDTH" -ge 1590 ] || fail "the window does not fill the display: $X,$Y ${WIDTH}x$HEIGHT"

# Where things are at the first start (the window is 1600 x 1000).
bin_item="236 144"     # the first item of My Media
track1_y=955           # the middle of Track 1, the only track
above_y=800            # the empty area above the tracks
origin_x=105           # time 0 of the timeline, right of the track headers
text_tab="55 121"
filters_tab="60 373"
captions_tab="68 456"
media_tab="60 78"

# --- Import -------------------------------------------------------------------
grab before-import
import_media "$clip"
# shellcheck disable=SC2086
wait_change before-import imported $bin_item || fail "My Media shows no item after the import"
# shellcheck disable=SC2086
wait_still imported $bin_item || fail "the imported item's picture never settled"

# --- A drop on an empty track, then one beside the clip -----------------------
grab before-drop
x1=$((origin_x + 230))
# shellcheck disable=SC2086
drag $bin_item "$x1" "$track1_y"
answer_match_question
# Without any click the track shows the clip from the pointer on, and the
# track's own colour just before it.
wait_change before-drop first-drop $((x1 + 6)) "$track1_y" ||
  fail "the track does not show the dropped clip at the pointer"
shot first-drop
pixels differs "$work/before-drop.raw" "$work/first-drop.raw" $((x1 - 6)) "$track1_y" &&
  fail "the track shows something before the pointer"

save first-drop
first_begin=$(clip_begins | head -n 1)
[ -n "$first_begin" ] || fail "the dropped clip is on no track"
x2=$((x1 + 230))
# shellcheck disable=SC2086
drag $bin_item "$x2" "$track1_y"
wait_change first-drop second-drop $((x2 + 6)) "$track1_y" ||
  fail "the track does not show the second clip at the pointer"
shot second-drop
pixels differs "$work/before-drop.raw" "$work/second-drop.raw" $((x1 + 6)) "$track1_y" ||
  fail "the first clip is no longer shown"
save second-drop
mapfile -t begins < <(clip_begins)
[ "${#begins[@]}" -eq 2 ] || fail "expected two clips on the timeline, found ${#begins[@]}"
[ "$(elements | jq -s --arg clip "$clip" '[.[] | select(tostring | contains($clip)) | .track] | unique | length')" = 1 ] ||
  fail "the clips are not on one track"
# Both landed at their pointer: the pixels per second follow from the two
# drops, and each begin is the pointer's time from the timeline's origin
# within a frame (or the half pixel the pointer stands for).
pps=$(python3 -c "import sys; print((float(sys.argv[2]) - float(sys.argv[1])) / max(1e-9, float(sys.argv[4]) - float(sys.argv[3])))" \
  "$x1" "$x2" "${begins[0]}" "${begins[1]}")
python3 - "${begins[0]}" "${begins[1]}" "$first_begin" "$x1" "$x2" "$origin_x" <<'EOF' || fail "a drop did not land at its pointer"
import sys
b1, b2, first, x1, x2, x0 = (float(v) for v in sys.argv[1:])
if abs(first - b1) > 1e-6:
    sys.exit("the first clip moved when the second came: %g then %g" % (first, b1))
if b1 < 1.0 or b2 - b1 < 1.0:
    sys.exit("the clips begin at %g and %g" % (b1, b2))
pps = (x2 - x1) / (b2 - b1)
for b, x in ((b1, x1), (b2, x2)):
    expected = (x - x0) / pps
    tolerance = max(1 / 30, 0.5 / pps) + 1e-6
    print("begin %.3f, pointer time %.3f (%.1f px/s)" % (b, expected, pps))
    if abs(b - expected) > tolerance:
        sys.exit("begin %g, but the pointer stood at %g" % (b, expected))
EOF

# --- Typing -------------------------------------------------------------------
# A text style dropped into the empty area above the tracks opens the text
# pane; its text is replaced by typing.
grab before-text-tab
# shellcheck disable=SC2086
xdotool mousemove $text_tab click 1
wait_change before-text-tab text-tab 230 179 || fail "the Text tab did not open"
wait_still text-tab 230 179 || fail "the Text tab never settled"
drag 230 179 $((origin_x + 40)) "$above_y"
# The dropped style reaches the timeline and opens the text pane, whose
# edit box takes the click.
wait_area_change text-tab text-pane "$origin_x" 700 1585 990 || fail "the dropped text style is not on the timeline"
wait_still text-pane 690 518 || fail "the text pane never settled"
# Input is handled in its order: the box has the focus before the keys come.
xdotool mousemove 690 518 click 1
xdotool key --clearmodifiers ctrl+a
before=$(player_time)
grab before-typing
xdotool type --delay 60 "Hello world"
typed_and_still text-typed 470 62 1590 540 || fail "the typed text never showed in the text pane"
[ "$(player_time)" = "$before" ] || fail "typing in the text pane moved the player (Space played?)"
shot text-typed
save text-typed
texts=$(elements | jq -s -c '[.[] | select(._type == "TEXT") | .textstyledata.textStyleContent]')
[ "$texts" = '["Hello world"]' ] || fail "the text is $texts, not \"Hello world\""

# A caption added from the Captions tab takes the typing.
grab before-captions-tab
# shellcheck disable=SC2086
xdotool mousemove $captions_tab click 1
wait_change before-captions-tab captions-tab 388 623 || fail "the Captions tab did not open"
wait_still captions-tab 388 623 || fail "the Captions tab never settled"
xdotool mousemove 388 623 click 1
# The new caption shows on the timeline before it takes keys.
wait_area_change captions-tab caption-added "$origin_x" 700 1585 990 || fail "the caption did not reach the timeline"
shot caption-added
before=$(player_time)
grab before-typing
xdotool type --delay 60 "Hello world"
typed_and_still caption-typed "$origin_x" 700 1585 990 || fail "the typed caption never showed"
[ "$(player_time)" = "$before" ] || fail "typing in the caption moved the player (Space played?)"
shot caption-typed
save caption-typed
# A caption's text keeps its closing line end.
captions=$(elements | jq -s -c '[.[] | select(._type == "CAPTION") | .. | objects | .text? // empty | sub("\r\n$"; "")]')
[ "$captions" = '["Hello world"]' ] || fail "the caption's text is $captions, not \"Hello world\""

# --- The third filter, flicked onto the first clip ------------------------------
grab before-filters-tab
# shellcheck disable=SC2086
xdotool mousemove $filters_tab click 1
wait_change before-filters-tab filters-tab 230 242 || fail "the Filters tab did not open"
wait_still filters-tab 230 242 || fail "the Filters tab never settled"
target_x=$((x1 + 40))
xdotool mousemove --sync 230 242
xdotool mousedown 1
# One quick move past the threshold and over the item below, then on.
xdotool mousemove --sync 230 330
xdotool mousemove --sync $(((230 + target_x) / 2)) $(((330 + track1_y) / 2))
# The hand rests on the clip until it has answered the filter over it (the
# drag's picture hidden, the filter's preview shown), then lets go.
changes_and_settles screen xdotool mousemove --sync "$target_x" "$track1_y" ||
  fail "the clip did not answer the filter dragged over it"
xdotool mouseup 1
shot filter-flicked
save filter-flicked
# The filter kinds of the first clip's layers: Exposure is kind 5.
filters=$(elements | jq -s -c --argjson begin "${begins[0]}" \
  '[.[] | select(._type == "VIDEO" and .begintimestamp == $begin) | .attributesLayers[]?.layertype]')
echo "filter kinds on the first clip: $filters"
[ "$filters" = "[5]" ] || fail "the third filter (Exposure, kind 5) was not the one applied: $filters"

# --- Two seconds of playback ---------------------------------------------------
# The playhead into the first clip by a click on the ruler, then Space.
# Nothing selected first, so that the canvas draws no handles on the picture.
focus "$editor_window"
xdotool mousemove 1500 "$above_y" click 1
at_start=$(player_time)
xdotool mousemove $((x1 + 20)) 760 click 1
wait_player_time_not "$at_start" || fail "the click on the ruler did not move the playhead"
at_click=$(player_time)
xdotool key space
# Played until the time shown has moved on twice.
wait_player_time_not "$at_click" || fail "Space did not play"
wait_player_time_not "$(player_time)" || fail "the playback stopped by itself"
xdotool key space
# Stopped: the canvas shows one frame in two grabs in a row.
wait_still played 1030 350 || fail "the canvas kept changing after playback stopped"
shot played
# The picture on the canvas: its bright box inside the canvas pane.
read -r cx0 cy0 cx1 cy1 < <(pixels bounds "$work/played.raw" 470 62 1590 635) || fail "the canvas shows nothing"
# Inside the one-pixel frame line the canvas draws around the picture.
cx0=$((cx0 + 1))
cy0=$((cy0 + 1))
cw=$((cx1 - cx0))
ch=$((cy1 - cy0))
ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size 1600x1000 -i "$work/played.raw" \
  -vf "crop=$((cw - 8)):$((ch - 8)):$((cx0 + 4)):$((cy0 + 4))" -frames:v 1 "$artifacts/journey-canvas.png"
# Playing stops on a frame but saves nothing: the canvas is compared with
# every frame of ffmpeg's own decode of the source, scaled alike; the frame
# it matches best must lie after the click and match at 30 dB or more.
ffmpeg -loglevel error -y -i "$clip" -vf "scale=$cw:$ch:flags=bicubic,crop=$((cw - 8)):$((ch - 8)):4:4" \
  -pix_fmt rgb24 "$work/source-frames.mkv"
ffmpeg -loglevel error -y -loop 1 -framerate 30 -i "$artifacts/journey-canvas.png" -i "$work/source-frames.mkv" \
  -lavfi "[0:v]format=rgb24,setpts=N/30/TB[a];[1:v]format=rgb24,setpts=N/30/TB[b];[a][b]psnr=stats_file=$work/psnr.txt:shortest=1" -f null -
read -r best_frame best_psnr < <(sed -n 's/^n:\([0-9]*\) .*psnr_avg:\([0-9.inf]*\).*/\1 \2/p' "$work/psnr.txt" |
  sort -k2 -g -r | head -n 1)
best_frame=$((best_frame - 1))
click_frame=$(python3 -c "import sys; print(int(((float(sys.argv[1]) - float(sys.argv[2])) / float(sys.argv[3]) - float(sys.argv[4])) * 30))" \
  $((x1 + 20)) "$origin_x" "$pps" "${begins[0]}")
echo "canvas: best frame $best_frame of the source at $best_psnr dB; the click was at frame $click_frame"
ffmpeg -loglevel error -y -i "$work/source-frames.mkv" -vf "select=eq(n\\,$best_frame)" -frames:v 1 \
  "$artifacts/journey-source-frame.png" || true
python3 -c "import sys; v=sys.argv[1]; sys.exit(0 if v == 'inf' or float(v) >= 30 else 1)" "${best_psnr:-0}" ||
  fail "the canvas shows no frame of the clip (best PSNR ${best_psnr:-none} dB)"
[ "$best_frame" -gt "$click_frame" ] || fail "the canvas shows frame $best_frame, not one after the click ($click_frame)"

# --- Many tracks: the vertical scroll bar shows its thumb -------------------------
focus "$editor_window"
# Each click adds a track, seen in the track headers before the next click
# (two clicks close together would be one double click).
for i in 1 2 3 4 5 6 7 8; do
  grab "before-track-$i"
  xdotool mousemove 69 750 click 1
  wait_area_change "before-track-$i" "track-$i" 0 700 1599 990 10 || fail "click $i added no track"
done
# The bar runs down the right edge of the track area: a thumb is a run of
# another colour between the two arrows, and nothing of it is black.
for _ in $(seq 1 120); do
  grab many-tracks
  runs=$(pixels column "$work/many-tracks.raw" 1591 775 985)
  [ "$(echo "$runs" | wc -l)" -ge 3 ] && break
  sleep 0.25
done
shot many-tracks
echo "$runs" >"$artifacts/journey-scroll-column.txt"
[ "$(echo "$runs" | wc -l)" -ge 3 ] || fail "the timeline's scroll bar shows no thumb: $runs"
echo "$runs" | awk '$3 + $4 + $5 < 15 && $2 - $1 > 20 { bad = 1 } END { exit bad }' ||
  fail "the timeline's scroll bar is black: $runs"

kill -9 "$editor_pid" 2>/dev/null && wait "$editor_pid" 2>/dev/null || true
editor_pid=
echo "journey passed"
