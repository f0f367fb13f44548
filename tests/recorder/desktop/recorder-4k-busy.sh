#!/usr/bin/env bash
# A 4K recording at 60 frames a second on a busy machine (as many busy
# loops as processors beside it), on a private X display with a private
# sound server: the saved picture ends with its sound, however many of its
# last frames the encoder could not take in time.
#   recorder-4k-busy.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server, the sound server or the tools
# are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool ffmpeg ffprobe ffplay pulseaudio pactl)
display_size=3840x2160
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=busy4k
source "$(dirname "$0")/recorder-session.sh"

within() { awk -v d="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(d >= lo && d <= hi) }'; }
# The end of a stream: its last packet's time and length.
stream_end() {
  ffprobe -v error -select_streams "$2" -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$1 != "N/A" { e = $1 + $2; if (e > m) m = e } END { printf "%.3f", m }'
}

start_sound_server
ffmpeg -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300" -ac 2 \
  -f pulse -device speakers "system tone" >/dev/null 2>&1 &
pids+=($!)
# A moving picture, which the encoder cannot make small.
SDL_VIDEODRIVER=x11 ffplay -loglevel error -an -noborder -window_title moving -left 0 -top 0 -x 1920 -y 1080 -f lavfi \
  -i "testsrc2=s=960x540:r=30" >"$work/ffplay.log" 2>&1 &
pids+=($!)
# The busy machine: a loop on every processor, at the recorder's priority.
for _ in $(seq 1 "$(nproc)"); do
  bash -c 'while :; do :; done' &
  pids+=($!)
done

recorder_settings ScreenCaptureIsFullScreen=dword:1 ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:1 \
  VideoFrameRateSel=dword:1
start_recorder busy
xdotool key F9
wait_for "grep -q 'recording started' '$work/busy.log'" 300 || fail "F9 did not start a recording"
# The recording's length.
sleep 6
xdotool key F10
wait_for "grep -q 'recorder: saved ' '$work/busy.log'" 1800 || fail "the recording was not saved"
target=$work/out/Capture-1.mp4
[ -f "$target" ] || fail "no Capture-1.mp4"
[ "$(ffprobe -v error -select_streams v:0 -show_entries stream=width -of csv=p=0 "$target")" = 3840 ] ||
  fail "the recording is not 4K"
picture=$(stream_end "$target" v:0)
heard=$(stream_end "$target" a:0)
grep -E 'capture ended|slots from the last frame' "$work/busy.log" || true
echo "4K at 60 beside $(nproc) busy loops: $picture s of picture, $heard s of sound"
within "$picture" "$(awk -v h="$heard" 'BEGIN { print h - 0.2 }')" "$(awk -v h="$heard" 'BEGIN { print h + 0.2 }')" ||
  fail "the picture ends at $picture s, its sound at $heard s"
