#!/usr/bin/env bash
# Photos as phones and desktops make them, in a project opened by the
# editor on a private X display: portrait JPEGs turned by their EXIF
# orientation (6 and 8), an HEIC, a WebP (a format the import dialog does
# not offer), a grey JPEG and a PNG.  Each one shows on the canvas upright
# and whole, paused on its clip and while the timeline plays (the canvas's
# picture against the upright original fitted by ffmpeg), and the produced
# MP4's frame of each clip matches ffmpeg's fit of the upright original.
#   photos-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg ffprobe python3
on_private_display "$@"

begin_run
use_private_folders
export VELMORA_TRACE=1
mkdir -p "$artifacts" "$work/media" "$work/upright" "$work/grabs"

fail() { fail_with_screen "$artifacts/photos-failure.png" "$@"; }
# The display as raw RGB, without the pointer (which rests on the canvas).
grab() {
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 \
    -f rawvideo -pix_fmt rgb24 "$1"
}

# PSNR of picture A against picture B scaled to A's size (ffmpeg's fit),
# in dB ("inf" counts as 99).
psnr() {
  local size
  size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$1")
  ffmpeg -loglevel info -i "$1" -i "$2" -lavfi "[1]scale=${size/x/:}:flags=bicubic,format=rgb24[r];[0]format=rgb24[a];[a][r]psnr" \
    -f null - 2>&1 | sed -n 's/.*average:\([0-9.inf]*\).*/\1/p' | sed 's/inf/99/' | tail -n 1
}

# --- The photos: upright originals, then the files as devices store them -----
# A gradient under a red top-left and a green bottom-right quarter: a turn or
# a mirror moves a mark.
upright() {
  ffmpeg -loglevel error -y -f lavfi -i "gradients=s=${2}x${3}:c0=0x2848b0:c1=0xd0b040:x0=0:y0=0:x1=${2}:y1=${3}:n=2" \
    -vf "drawbox=x=0:y=0:w=iw/4:h=ih/4:color=0xE61414:t=fill,drawbox=x=iw*3/4:y=ih*3/4:w=iw/4:h=ih/4:color=0x14D214:t=fill" \
    -frames:v 1 "$work/upright/$1.png"
}
# The JPEG with an EXIF orientation in an APP1 segment after its start marker.
with_orientation() {
  python3 - "$1" "$2" <<'EOF'
import struct, sys
path, orientation = sys.argv[1], int(sys.argv[2])
jpeg = open(path, "rb").read()
exif = b"Exif\0\0" + b"II*\0\x08\0\0\0" + b"\x01\0" + b"\x12\x01\x03\0\x01\0\0\0" + bytes([orientation]) + b"\0\0\0" + b"\0\0\0\0"
segment = b"\xff\xe1" + struct.pack(">H", len(exif) + 2) + exif
open(path, "wb").write(jpeg[:2] + segment + jpeg[2:])
EOF
}
kinds="exif6 exif8 heic webp grey png"
upright exif6 1600 2400
upright exif8 1600 2400
upright heic 2400 1600
upright webp 2400 1600
upright grey 2560 1600
upright png 2400 1600
# Stored turned back: orientation 6 shows the stored picture turned a
# quarter clockwise, 8 a quarter anticlockwise.
ffmpeg -loglevel error -y -i "$work/upright/exif6.png" -vf transpose=2 -q:v 2 "$work/media/portrait6.jpg"
with_orientation "$work/media/portrait6.jpg" 6
ffmpeg -loglevel error -y -i "$work/upright/exif8.png" -vf transpose=1 -q:v 2 "$work/media/portrait8.jpg"
with_orientation "$work/media/portrait8.jpg" 8
"$bin/velmora-test-photoproject" heic "$work/media/phone.heic" "$work/upright/heic.png" ||
  { echo "skipped: libheif has no HEVC encoder"; exit 77; }
ffmpeg -loglevel error -y -i "$work/upright/webp.png" -c:v libwebp -quality 95 "$work/media/wallpaper.webp"
ffmpeg -loglevel error -y -i "$work/upright/grey.png" -vf format=gray -pix_fmt gray -q:v 2 "$work/media/grey.jpg"
# The grey picture's original is grey too.
ffmpeg -loglevel error -y -i "$work/upright/grey.png" -vf format=gray,format=rgb24 "$work/upright/grey-rgb.png"
mv "$work/upright/grey-rgb.png" "$work/upright/grey.png"
cp "$work/upright/png.png" "$work/media/plain.png"
# The originals at about the canvas's size, for the many comparisons with it.
for kind in $kinds; do
  ffmpeg -loglevel error -y -i "$work/upright/$kind.png" \
    -vf "scale=1200:600:force_original_aspect_ratio=decrease:flags=lanczos" "$work/upright/$kind-canvas.png"
done
files=("$work/media/portrait6.jpg" "$work/media/portrait8.jpg" "$work/media/phone.heic" "$work/media/wallpaper.webp"
       "$work/media/grey.jpg" "$work/media/plain.png")
project=$work/photos.vmpx
"$bin/velmora-test-photoproject" project "$project" 2 "${files[@]}" || fail "the project could not be written"

# --- Opened: each clip on the canvas, paused -----------------------------------
launched=$(date +%s.%N)
"$bin/velmora-editor" "$project" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window 'photos.vmpx - Velmora$') || fail "the project's window did not appear"
for _ in $(seq 1 600); do
  grep -q "The project is in its window" "$work/editor.log" && break
  sleep 0.1
done
# The bin's thumbnails wait for the canvas's first picture, 20 s at most
# from the open: a first picture sooner than that after the launch finds
# them still held (a slower one may not, and is not judged).
for _ in $(seq 1 1200); do
  grep -q "The canvas has the project's first picture" "$work/editor.log" && break
  sleep 0.1
done
first=$(grep -m 1 "The canvas has the project's first picture" "$work/editor.log") ||
  fail "the editor never said the canvas has the project's first picture"
if python3 -c "import sys, time; sys.exit(0 if time.time() - float(sys.argv[1]) < 19 else 1)" "$launched" &&
  [[ $first == *"no longer held"* ]]; then
  fail "the bin's work was not held until the first picture: $first"
fi
focus "$editor_window"
# The canvas pane of the 1600 x 1000 window.
canvas_area="470 62 1590 635"

# The picture the canvas shows in a grab, cropped to where it is lit, as a
# PNG; fails when the canvas shows nothing.
canvas_picture() {
  local box x0 y0 x1 y1
  # Inside the line the canvas draws around the project's frame.
  # shellcheck disable=SC2086
  box=$(pixels inner "$1" $canvas_area) || return 1
  read -r x0 y0 x1 y1 <<<"$box"
  ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size 1600x1000 -i "$1" \
    -vf "crop=$((x1 - x0 + 1)):$((y1 - y0 + 1)):$x0:$y0" -frames:v 1 "$2"
}
# The kind whose upright original the picture matches best: "kind dB".
best_kind() {
  local kind db best=none best_db=0
  for kind in $kinds; do
    db=$(psnr "$1" "$work/upright/$kind-canvas.png")
    if python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) > float(sys.argv[2]) else 1)" "${db:-0}" "$best_db"; then
      best=$kind
      best_db=$db
    fi
  done
  echo "$best $best_db"
}
at_least() { python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) >= float(sys.argv[2]) else 1)" "$1" "$2"; }

# Paused a frame into each clip: the playhead to the start, then from cut
# to cut.
xdotool key Prior
wait_settled "$editor_window" || fail "the window never settled at the start of the timeline"
i=0
for kind in $kinds; do
  if [ "$i" -gt 0 ]; then
    xdotool key Down
  fi
  xdotool key Right
  # The canvas settles on the clip's picture (decoded after the move).
  matched=
  for _ in $(seq 1 50); do
    sleep 0.2
    grab "$work/paused.raw"
    canvas_picture "$work/paused.raw" "$work/grabs/paused-$kind.png" || continue
    read -r seen db < <(best_kind "$work/grabs/paused-$kind.png")
    if [ "$seen" = "$kind" ] && at_least "$db" 25; then
      matched=1
      break
    fi
  done
  cp "$work/grabs/paused-$kind.png" "$artifacts/photos-paused-$kind.png" 2>/dev/null || true
  echo "paused on clip $i ($kind): the canvas shows ${seen:-nothing} at ${db:-0} dB"
  [ -n "$matched" ] || fail "paused on the $kind clip, the canvas shows ${seen:-nothing} (${db:-0} dB)"
  i=$((i + 1))
done

# --- Playing: every grab shows one of the photos upright and whole -------------
# Grabs come as fast as the machine allows, which on a loaded one may be
# less often than a clip lasts: the timeline is played from its start
# again, a few times at most, until every photo has been seen in a grab.
declare -A seen_playing=()
grabs=0
unseen() {
  local kind missing=
  for kind in $kinds; do
    [ -n "${seen_playing[$kind]:-}" ] || missing="$missing $kind"
  done
  echo "$missing"
}
for play in 1 2 3 4; do
  focus "$editor_window"
  xdotool key Prior
  wait_settled "$editor_window" || fail "the window never settled at the start of the timeline"
  play_until_begun || fail "Space did not start play $play"
  n=0
  end=$((SECONDS + 14))
  grab_times=()
  started=$(date +%s.%N)
  while [ "$SECONDS" -lt "$end" ]; do
    grab_times[$n]=$(python3 -c "import sys; print('%.1f' % (float(sys.argv[1]) - float(sys.argv[2])))" "$(date +%s.%N)" "$started")
    grab "$work/grabs/playing-$n.raw"
    n=$((n + 1))
    sleep 0.3
  done
  xdotool key space
  for ((k = 0; k < n; k++)); do
    canvas_picture "$work/grabs/playing-$k.raw" "$work/grabs/playing-$k.png" || {
      ffmpeg -loglevel error -y -f rawvideo -pix_fmt rgb24 -video_size 1600x1000 -i "$work/grabs/playing-$k.raw" \
        -frames:v 1 "$artifacts/photos-playing-black.png" || true
      fail "while playing (play $play), grab $k of $n (at ${grab_times[$k]} s of the play) shows a black canvas"
    }
    read -r kind db < <(best_kind "$work/grabs/playing-$k.png")
    at_least "$db" 25 || {
      cp "$work/grabs/playing-$k.png" "$artifacts/photos-playing-bad.png"
      fail "while playing (play $play), grab $k shows no photo upright and whole (best $kind at $db dB)"
    }
    seen_playing[$kind]=$((${seen_playing[$kind]:-0} + 1))
  done
  grabs=$((grabs + n))
  echo "play $play: $n grabs; grabs of each photo so far:$(for kind in $kinds; do printf ' %s %s' "$kind" "${seen_playing[$kind]:-0}"; done)"
  [ -n "$(unseen)" ] || break
done
missing=$(unseen)
[ -z "$missing" ] || fail "in $grabs grabs over $play plays, the canvas never showed:$missing"

# --- Produced to MP4: each clip's frame as ffmpeg fits the upright original ---
produce_with_defaults
output=
for _ in $(seq 1 1200); do
  output=$(find "$HOME" -name '*.mp4' -type f 2>/dev/null | head -n 1)
  if [ -n "$output" ] && ffprobe -v error -show_entries format=duration -of csv=p=0 "$output" 2>/dev/null |
    grep -q '^[0-9]'; then
    break
  fi
  output=
  sleep 0.1
done
[ -n "$output" ] || fail "no MP4 was produced"
size=$(ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$output")
w=${size%x*}
h=${size#*x}
echo "produced $output ($size)"
i=0
for kind in $kinds; do
  ffmpeg -loglevel error -y -ss "$((2 * i + 1))" -i "$output" -frames:v 1 "$work/grabs/produced-$kind.png"
  # ffmpeg's fit of the upright original into the frame, black around it.
  ffmpeg -loglevel error -y -i "$work/upright/$kind.png" \
    -vf "scale=$w:$h:force_original_aspect_ratio=decrease:flags=bicubic,pad=$w:$h:(ow-iw)/2:(oh-ih)/2:black" \
    "$work/grabs/fitted-$kind.png"
  db=$(psnr "$work/grabs/produced-$kind.png" "$work/grabs/fitted-$kind.png")
  cp "$work/grabs/produced-$kind.png" "$artifacts/photos-produced-$kind.png"
  echo "produced clip $i ($kind): ${db:-0} dB against ffmpeg's fit"
  at_least "${db:-0}" 35 || fail "the produced $kind clip is ${db:-0} dB from ffmpeg's fit of the upright photo"
  i=$((i + 1))
done
echo "photos run passed"
