#!/usr/bin/env bash
# A phone's portrait clip (4K HEVC 10-bit HLG, stored landscape with a
# display matrix that turns it a quarter) and its landscape twin (the same
# stream without the matrix), each imported into the editor on a private X
# display, placed on the timeline and played 8 s with Space: the portrait
# one shows at least 0.8 of the frames the landscape one shows.  A turned
# clip converted at its full 4K size and turned after, as a picture, showed
# a fraction of its twin's frames.  Only the two plays' ratio is asked, so
# a busy machine slows both alike.
#   portrait-play-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server, the input tools or ffmpeg's
# HEVC encoder are missing.
set -euo pipefail

bin=$1
artifacts=$2
source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg ffprobe python3
on_private_display "$@"
begin_traced_run
mkdir -p "$artifacts" "$work/media"

fail() { fail_with_screen "$artifacts/portrait-play-failure.png" "$@"; }

# 12 s, so that 8 s of play, begun a moment before the time display is
# seen to move, never reach the clip's end; key frames a second apart as a
# phone writes them.  The test pattern tagged HLG as it is: the tags, not
# the picture, send the frames through the colour conversion.
landscape=$work/media/landscape.mp4
portrait=$work/media/portrait.mp4
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=size=3840x2160:rate=30:duration=12" -vf format=yuv420p10le \
  -c:v libx265 -preset ultrafast -x265-params keyint=30:min-keyint=30:log-level=error \
  -color_primaries bt2020 -colorspace bt2020nc -color_trc arib-std-b67 -color_range tv "$landscape" ||
  { echo "skipped: ffmpeg has no HEVC encoder"; exit 77; }
# The command writes "rotate" as a counter-clockwise display matrix where
# it copies the stream: 270 there is a quarter turn clockwise.
ffmpeg -loglevel error -y -i "$landscape" -c copy -metadata:s:v:0 rotate=270 "$portrait"
rotation=$(ffprobe -v error -select_streams v:0 -show_entries stream_side_data=rotation -of csv=p=0 "$portrait")
[ "${rotation//[^0-9-]/}" = "-90" ] || fail "the portrait fixture carries no quarter-turn display matrix ($rotation)"

# Imports the clip, places it at the start of the timeline (the project
# keeps its own size), plays 8 s and sets shown to the frames the play line
# says were shown.
frames_shown() {
  local clip=$1 name=$2 line
  : >"$work/editor.log"
  "$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  editor_window=$(wait_window ' - Velmora$') || fail "$name: the main window did not appear"
  focus "$editor_window"
  wait_settled "$editor_window" || fail "$name: the main window never settled"
  import_media "$clip" "$name"
  for _ in $(seq 1 600); do
    grep -q "media import: 1 of 1 files checked and taken" "$work/editor.log" && break
    sleep 0.1
  done
  grep -q "media import: 1 of 1 files checked and taken" "$work/editor.log" || fail "$name: the import did not take the clip"
  focus "$editor_window"
  # shellcheck disable=SC2086
  onto_timeline 236 144 Escape || fail "$name: the match question stayed open"
  wait_settled "$editor_window" || fail "$name: the main window never settled with the clip placed"
  wait_idle "$editor_pid" || fail "$name: the editor never came to rest after placing the clip"
  focus "$editor_window"
  xdotool key Prior
  wait_settled "$editor_window" || fail "$name: the main window never settled at the start of the timeline"
  play_until_begun || fail "$name: Space did not start the play"
  # The play's length, from its first frames on.
  sleep 8
  xdotool key space
  for _ in $(seq 1 300); do
    grep -q "The preview played" "$work/editor.log" && break
    sleep 0.1
  done
  line=$(grep "The preview played" "$work/editor.log" | tail -n 1) || fail "$name: the play left no line in the log"
  save_screen "$artifacts/portrait-play-$name.png"
  cp "$work/editor.log" "$artifacts/portrait-play-$name.log"
  # Ended hard: an end request would leave a recovery copy that the next
  # start asks about.
  kill -9 "$editor_pid"
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=
  echo "$name: ${line#*The preview played }"
  # The clock starts a moment before the time display is seen to move:
  # its frames shown counted over 8 s of its own length.
  shown=$(sed -n 's/.*played \([0-9.]*\) s from .*: \([0-9]*\) frames shown,.*/\2 \1/p' <<<"$line" |
    awk '$2 > 0 { printf "%.0f", $1 * 8 / $2 }')
}

frames_shown "$landscape" landscape
landscape_shown=$shown
frames_shown "$portrait" portrait
portrait_shown=$shown
echo "frames shown in 8 s of play: landscape $landscape_shown, portrait $portrait_shown"
[ "${landscape_shown:-0}" -gt 0 ] || fail "the landscape clip's play showed no frame"
[ "${portrait_shown:-0}" -gt 0 ] || fail "the portrait clip's play showed no frame"
# A sanitizer's tree keeps up with neither play (most of their frames come
# late or not at all), and how far each falls behind is no measure of the
# turn: the ratio is the normal tree's to keep.
sanitized_tree || python3 -c "import sys; sys.exit(0 if int(sys.argv[1]) >= 0.8 * int(sys.argv[2]) else 1)" \
  "${portrait_shown:-0}" "$landscape_shown" ||
  fail "the portrait clip showed $portrait_shown frames in 8 s, under 0.8 of its landscape twin's $landscape_shown"
echo "portrait play desktop run passed"
