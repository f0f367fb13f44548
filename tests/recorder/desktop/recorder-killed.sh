#!/usr/bin/env bash
# What a recorder killed (SIGKILL) eight seconds into a recording leaves,
# on a private X display with a private sound server: its picture ends
# within half a second of its sound, its folder and files are the user's
# alone, and the next start's question counts all it holds.
#   recorder-killed.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server, the sound server or the tools
# are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool ffmpeg ffprobe ffplay pulseaudio pactl python3)
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=killed
source "$(dirname "$0")/recorder-session.sh"

probe() { ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=noprint_wrappers=1:nokey=1 "$1"; }
within() { awk -v d="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(d >= lo && d <= hi) }'; }

start_sound_server
ffmpeg -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300" -ac 2 \
  -f pulse -device speakers "system tone" >/dev/null 2>&1 &
pids+=($!)
# A moving picture over most of the screen, which keeps the encoder busy.
SDL_VIDEODRIVER=x11 ffplay -loglevel error -an -noborder -window_title moving -left 0 -top 0 -x 1280 -y 560 -f lavfi \
  -i "testsrc2=s=1280x560:r=30,noise=alls=30:allf=t" >"$work/ffplay.log" 2>&1 &
pids+=($!)

recorder_settings ScreenCaptureIsFullScreen=dword:1 ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:1
start_recorder kill
xdotool key F9
wait_for "grep -q 'recorder: counting the recorded time from' '$work/kill.log'" || fail "F9 did not start a recording"
began=$(sed -n 's/.*recorder: counting the recorded time from \([0-9.]*\) s since the epoch.*/\1/p' "$work/kill.log" | tail -n 1)
# The recording's length: eight seconds on the clock it counts by.
wait_for "awk -v b=$began -v n=\$(date +%s.%N) 'BEGIN { exit !(n - b >= 8) }'" 200 || fail "the clock did not run"
kill -KILL "$recorder_pid"
wait_for "! kill -0 $recorder_pid 2>/dev/null" 100 || fail "the recorder outlived SIGKILL"

folder=$(ls -d "$work/temp"/velmora-recorder-* | head -n 1)
video=$(ls "$folder"/~temp-*.mp4 | head -n 1)
sound=$(ls -S "$folder"/~temp-*-system.wav* | head -n 1)
[ -s "$video" ] || fail "the kill left no video"
[ -s "$sound" ] || fail "the kill left no sound"
# The end of a stream: its last packet's time and length.
stream_end() {
  ffprobe -v error -select_streams "$2" -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" 2>/dev/null |
    awk -F, '$1 != "N/A" { e = $1 + $2; if (e > m) m = e } END { printf "%.3f", m }'
}
left_picture=$(stream_end "$video" v:0)
left_sound=$(awk -v b="$(stat -c %s "$sound")" 'BEGIN { printf "%.3f", (b - 44) / (48000 * 4) }')
echo "left by the kill: $left_picture s of picture, $left_sound s of sound"

# What was on the screen is the user's alone.
[ "$(stat -c %a "$folder")" = 700 ] || fail "the work folder is open to others: $(stat -c %a "$folder")"
for f in "$folder"/*; do
  [ "$(stat -c %a "$f")" = 600 ] || fail "$(basename "$f") is open to others: $(stat -c %a "$f")"
done

# The next start counts all the recording holds, the picture and the sound.
bytes=$(( $(stat -c %s "$video") + $(stat -c %s "$sound") ))
megabytes=$(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')
start_recorder recover
wait_for "grep -q 'recorder: offering the unfinished recording' '$work/recover.log'" 300 ||
  fail "the next start did not offer the killed recording"
grep 'recorder: offering the unfinished recording' "$work/recover.log" | grep -qF "($megabytes MB were recorded)" ||
  fail "the question does not count the $megabytes MB of the picture and the sound: $(grep 'offering the' "$work/recover.log")"
for f in "$folder"/*; do
  [ "$(stat -c %a "$f")" = 600 ] || fail "the recovered $(basename "$f") is open to others: $(stat -c %a "$f")"
done
settled_box "the recovery question"
xdotool key Return
wait_for "grep -q 'recorder: saved ' '$work/recover.log'" 600 || fail "the recovered recording was not saved"
target=$work/out/Capture-1.mp4
[ -f "$target" ] || fail "the recovery saved no Capture-1.mp4"
picture=$(stream_end "$target" v:0)
heard=$(stream_end "$target" a:0)
echo "recovered: $picture s of picture, $heard s of sound"
within "$picture" 1 8.5 || fail "the recovered picture lasts $picture s of the 8 s recorded"
within "$picture" "$(awk -v h="$heard" 'BEGIN { print h - 0.5 }')" "$(awk -v h="$heard" 'BEGIN { print h + 0.5 }')" ||
  fail "the recovered picture ends at $picture s, its sound at $heard s"
