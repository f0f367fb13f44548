#!/usr/bin/env bash
# A camera raw photo through the editor, on a private X display: a DNG
# imported with Ctrl+M shows a developed thumbnail in the bin (its red left
# half and blue right half, not the placeholder), Alt+A places it on the
# timeline, and Ctrl+P produces it to an MP4 that holds one video stream of
# the picture's duration whose frames show the photo.
#   raw-photo-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg ffprobe python3
on_private_display "$@"

work=$(mktemp -d)
editor_pid=
# Asked to end, then ended hard: the run's folder goes only once nothing
# writes into it.
stop_editor() {
  [ -n "$editor_pid" ] || return 0
  kill "$editor_pid" 2>/dev/null || true
  for _ in $(seq 1 50); do
    kill -0 "$editor_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -KILL "$editor_pid" 2>/dev/null || true
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=
}
cleanup() {
  stop_editor
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/media"
photo=$work/media/photo.dng

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  shot failure
  exit 1
}
shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$artifacts/raw-photo-$1.png" ||
    true
}
grab() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 -f rawvideo -pix_fmt rgb24 \
    "$work/$1.raw"
}

# Counts the reddish and the bluish pixels of an area of a grab and where
# they lie: "red blue red_x blue_x" (mean columns).
halves() {
  python3 - "$@" <<'EOF'
import sys
path, x0, y0, x1, y1 = sys.argv[1], *(int(v) for v in sys.argv[2:6])
data = open(path, "rb").read()
red = blue = 0
rx = bx = 0
for y in range(y0, y1 + 1):
    for x in range(x0, x1 + 1):
        i = (y * 1600 + x) * 3
        r, g, b = data[i], data[i + 1], data[i + 2]
        if r > g + 40 and r > b + 40:
            red += 1
            rx += x
        elif b > r + 40 and b > g + 20:
            blue += 1
            bx += x
print(red, blue, rx // max(red, 1), bx // max(blue, 1))
EOF
}

"$bin/velmora-test-dngwriter" "$photo" 640 480 || fail "could not write the raw photo"

"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
focus "$editor_window"
wait_settled "$editor_window" || fail "the main window never settled"
# The first item of My Media at the first start (the window is 1600 x 1000).
bin_area="150 95 330 200"
bin_item="236 144"
grab empty-bin

# --- Import: the thumbnail is the developed photo ------------------------------
import_media "$photo"
developed=
for _ in $(seq 1 150); do
  grab bin
  # shellcheck disable=SC2086
  read -r red blue red_x blue_x < <(halves "$work/bin.raw" $bin_area)
  if [ "$red" -gt 300 ] && [ "$blue" -gt 300 ]; then
    developed=1
    break
  fi
  sleep 0.2
done
shot imported
echo "bin thumbnail: $red red and $blue blue pixels, red at x $red_x, blue at x $blue_x"
[ -n "$developed" ] || fail "the bin shows no developed thumbnail of the raw photo ($red red, $blue blue pixels)"
[ "$red_x" -lt "$blue_x" ] || fail "the thumbnail's halves are the wrong way round"
# shellcheck disable=SC2086
read -r red0 blue0 _ _ < <(halves "$work/empty-bin.raw" $bin_area)
[ "$red0" -lt 50 ] && [ "$blue0" -lt 50 ] || fail "the empty bin already showed these colours"

# --- Onto the timeline at the playhead -----------------------------------------
# shellcheck disable=SC2086
# Input is handled in its order: the item is chosen before the keys come.
xdotool mousemove $bin_item click 1
xdotool key --clearmodifiers alt+a
# The photo's size is not the project's: keep the project's.
question=$(wait_window '^Velmora$' 30 || true)
if [ -n "$question" ]; then
  focus "$question"
  xdotool key Escape
  wait_no_window '^Velmora$' || fail "the match question stayed open"
fi
wait_settled "$editor_window" || fail "the main window never settled with the photo placed"
shot placed

# --- Produced to MP4 --------------------------------------------------------------
focus "$editor_window"
xdotool key --clearmodifiers ctrl+p
wizard=$(wait_window '^Production Assistant$') || fail "Ctrl+P showed no production assistant"
focus "$wizard"
wait_settled "$wizard" || fail "the production assistant never settled"
shot wizard
changes_and_settles "$wizard" xdotool key Return || fail "Return did not turn the assistant's page"
shot wizard-save
xdotool key Return
wait_no_window '^Production Assistant$' || fail "the production assistant stayed open"
output=
for _ in $(seq 1 600); do
  output=$(find "$HOME" -name '*.mp4' -type f 2>/dev/null | head -n 1)
  if [ -n "$output" ] && ffprobe -v error -show_entries format=duration -of csv=p=0 "$output" >/dev/null 2>&1; then
    break
  fi
  output=
  sleep 0.1
done
shot produced
[ -n "$output" ] || fail "no MP4 was produced"
echo "produced $output"
streams=$(ffprobe -v error -select_streams v -show_entries stream=codec_type -of csv=p=0 "$output" | wc -l)
[ "$streams" -eq 1 ] || fail "the MP4 holds $streams video streams"
duration=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$output")
echo "video duration $duration s"
python3 -c "import sys; sys.exit(0 if abs(float(sys.argv[1]) - 5.0) <= 0.1 else 1)" "$duration" ||
  fail "the video lasts $duration s, not the picture's 5 s"
# A frame from the middle: the photo's two halves, not black.
ffmpeg -loglevel error -y -ss 2.5 -i "$output" -frames:v 1 "$artifacts/raw-photo-frame.png"
read -r lit redness blueness < <(ffmpeg -loglevel error -i "$artifacts/raw-photo-frame.png" -f rawvideo -pix_fmt rgb24 - |
  python3 -c "
import sys
d = sys.stdin.buffer.read()
n = len(d) // 3
rows = [d[i * 3:i * 3 + 3] for i in range(0, n, 7)]
print(100 * sum(1 for p in rows if max(p) > 40) // len(rows),
      sum(1 for p in rows if p[0] > p[1] + 40 and p[0] > p[2] + 40),
      sum(1 for p in rows if p[2] > p[0] + 40))")
echo "frame: $lit % of the samples lit, $redness reddish and $blueness bluish"
# The photo keeps its own size on the larger canvas, black around it.
[ "$lit" -ge 10 ] || fail "the produced frame is black"
[ "$redness" -gt 100 ] && [ "$blueness" -gt 100 ] || fail "the produced frame does not show the photo"

stop_editor
echo "raw photo run passed"
