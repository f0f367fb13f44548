#!/usr/bin/env bash
# The recorder as a user drives it, on a private X display with a private
# sound server: F9 counts down and records, F9 pauses and resumes without a
# gap, F10 saves with the microphone and the system sound mixed in, and the
# running editor takes the file.
#   recorder-desktop.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server, the sound server or the tools
# are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool ffmpeg ffprobe pulseaudio pactl)
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=desktop
source "$(dirname "$0")/recorder-session.sh"

# The sound server: the default output's monitor carries a 440 Hz tone,
# "testmic" (the only microphone) an 880 Hz one.
PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disallow-exit -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
  -L "module-null-sink sink_name=speakers" -L "module-null-sink sink_name=voice" >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/pulse/native
wait_for "pactl info >/dev/null 2>&1" || fail "the sound server did not start"
pactl load-module module-remap-source master=voice.monitor source_name=testmic >/dev/null
pactl set-default-sink speakers
pactl set-default-source testmic
ffmpeg -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=60" -ac 2 \
  -f pulse -device speakers "system tone" >/dev/null 2>&1 &
pids+=($!)
ffmpeg -loglevel error -re -f lavfi -i "sine=frequency=880:sample_rate=48000:duration=60" -ac 2 \
  -f pulse -device voice "voice tone" >/dev/null 2>&1 &
pids+=($!)

# The recorder's settings: no file prompt, the full screen, both sounds.
recorder_settings ScreenCaptureIsFullScreen=dword:1 ScreenCaptureIsMicrophone=dword:1 ScreenCaptureIsSystemAudio=dword:1

"$bin/velmora-editor" >"$work/editor.log" 2>&1 &
pids+=($!)
wait_for "xdotool search --onlyvisible --name ' - Velmora\$' >/dev/null 2>&1" || fail "the editor did not start"

"$bin/velmora-recorder" >"$work/recorder.log" 2>&1 &
recorder_pid=$!
pids+=($recorder_pid)
wait_for "xdotool search --onlyvisible --name 'Video Recorder' >/dev/null 2>&1" || fail "the recorder did not start"
shot recorder-window

# A second recorder hands over to the first and ends.
timeout 20 "$bin/velmora-recorder" >"$work/second.log" 2>&1 || fail "the second recorder did not end quietly"

target=$work/out/Capture-1.mp4
# Any file under the target's name must be the whole recording.
( while :; do
    if [ -e "$target" ] && ! [ -e "$work/out/.complete" ]; then
      ffprobe -v error "$target" >/dev/null 2>&1 || echo "partial" >"$work/partial-seen"
    fi
    sleep 0.05
  done ) &
pids+=($!)

xdotool key F9
wait_for "grep -q 'recording started' '$work/recorder.log'" || fail "F9 did not start a recording"
# 1.5 s, a pause of 1 s that must leave no trace, 1.5 s more: the
# recording's own lengths, which the file is held to.
sleep 1.5
xdotool key F9
sleep 1
xdotool key F9
sleep 1.5
xdotool key F10
wait_for "grep -q 'recorder: the editor acknowledged' '$work/recorder.log'" || fail "no hand-off was acknowledged"
touch "$work/out/.complete"
shot after-save

[ -f "$target" ] || fail "no Capture-1.mp4"
[ -e "$work/partial-seen" ] && fail "an incomplete file was seen under the target's name"
probe() { ffprobe -v error -select_streams "$1" -show_entries "$2" -of default=noprint_wrappers=1:nokey=1 "$target"; }
[ "$(probe v:0 stream=codec_name)" = h264 ] || fail "the picture is not H.264"
[ "$(probe v:0 stream=width)x$(probe v:0 stream=height)" = 1280x720 ] || fail "the picture is not the screen's size"
[ "$(probe a:0 stream=codec_name)" = aac ] || fail "the sound is not AAC"
[ "$(probe a:0 stream=sample_rate)" = 48000 ] || fail "the sound is not 48 kHz"
[ "$(probe a:0 stream=channels)" = 2 ] || fail "the sound is not stereo"
# The keys come 3 s of recording apart; on a loaded machine the recorder
# may act on them later, so the file is held to the time the recorder
# itself counted (pauses left out): a recorded pause would add a second.
counted=$(sed -n 's/.*recorder: stopping after \([0-9.]*\) s recorded.*/\1/p' "$work/recorder.log" | tail -n 1)
[ -n "$counted" ] || fail "the recorder did not say how long it recorded"
awk -v d="$counted" 'BEGIN { exit !(d >= 2.7 && d <= 4.5) }' || fail "the recorder counted $counted s, not about 3 s"
duration=$(probe v:0 stream=duration)
awk -v d="$duration" -v c="$counted" 'BEGIN { exit !(d >= c - 0.3 && d <= c + 0.3) }' ||
  fail "the recording lasts $duration s, not the $counted s recorded"
sound=$(probe a:0 stream=duration)
awk -v d="$sound" -v c="$counted" 'BEGIN { exit !(d >= c - 0.4 && d <= c + 0.4) }' ||
  fail "the sound lasts $sound s, not the $counted s recorded"
# Both tones are in the sound: each band carries energy.
for hz in 440 880; do
  level=$(ffmpeg -hide_banner -nostats -i "$target" -af "bandpass=f=$hz:width_type=h:w=40,volumedetect" -vn -f null - 2>&1 |
    sed -n 's/.*mean_volume: \(-\?[0-9.]*\) dB/\1/p')
  awk -v l="$level" 'BEGIN { exit !(l > -50) }' || fail "the $hz Hz tone is missing (mean $level dB)"
done

wait_for "grep -q 'editor: imported recording $target' '$work/editor.log'" || fail "the editor did not take the recording"
grep -q "recorder: started" "$work/recorder.log" && fail "a second editor was started"
echo "recorded, saved and handed over: $target ($duration s)"
