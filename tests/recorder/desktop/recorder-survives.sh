#!/usr/bin/env bash
# A recording survives what ends it besides the stop key, on a private X
# display with a private sound server: a full disk (the temporary folder on
# a small file system) stops it at once with a warning and saves what was
# written; SIGTERM saves it as the stop key does; after SIGKILL the next
# start offers it and saves it.
#   recorder-survives.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server, the sound server or the tools
# are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool ffmpeg ffprobe ffplay pulseaudio pactl unshare python3)
source "$(dirname "$0")/recorder-display.sh"
session_folders=(small)
shot_prefix=survives
source "$(dirname "$0")/recorder-session.sh"

probe() { ffprobe -v error -select_streams "$2" -show_entries "$3" -of default=noprint_wrappers=1:nokey=1 "$1"; }
within() { awk -v d="$1" -v lo="$2" -v hi="$3" 'BEGIN { exit !(d >= lo && d <= hi) }'; }
counted() { sed -n 's/.*recorder: stopping after \([0-9.]*\) s recorded.*/\1/p' "$1" | tail -n 1; }

# The sound server: the default output carries a tone, which the system
# sound records.
start_sound_server
ffmpeg -loglevel error -re -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=300" -ac 2 \
  -f pulse -device speakers "system tone" >/dev/null 2>&1 &
pids+=($!)

# Noise in the screen's lower right quarter, clear of the recorder's
# window, which the encoder cannot make small: the small file system fills
# in a few seconds.
SDL_VIDEODRIVER=x11 ffplay -loglevel error -an -noborder -window_title noise -left 640 -top 360 -x 640 -y 360 -f lavfi \
  -i "color=gray:s=640x360:r=30,noise=alls=100:allf=t+u" >"$work/ffplay.log" 2>&1 &
noise_pid=$!
pids+=($noise_pid)

settings() {
  recorder_temp=$1 recorder_settings ScreenCaptureIsFullScreen=dword:1 ScreenCaptureIsMicrophone=dword:0 \
    ScreenCaptureIsSystemAudio=dword:1
}

"$bin/velmora-editor" >"$work/editor.log" 2>&1 &
pids+=($!)
wait_for "xdotool search --onlyvisible --name ' - Velmora\$' >/dev/null 2>&1" || fail "the editor did not start"

record() {
  # The noise above the editor's window (the hotkey needs no focus).
  xdotool search --name '^noise$' windowraise 2>/dev/null || true
  xdotool key F9
  wait_for "grep -q 'recording started' '$1'" || fail "F9 did not start a recording"
}

ended() { ! kill -0 "$recorder_pid" 2>/dev/null; }

# --- A full disk: 6 MB for the temporary files. The mount lives in a
# mount name space of the recorder's own, so no privilege is needed where
# the system lets users make one; elsewhere a file-size limit of 6 MB
# stands in for it (RECORDER_FULL_DISK=limit chooses it).
settings "$work/small"
small_fs() { mount -t tmpfs -o size=6m,mode=0700 tmpfs "$1" && shift && exec "$@"; }
export -f small_fs
small=()
if [ "${RECORDER_FULL_DISK:-}" != limit ]; then
  if unshare -m true 2>/dev/null; then
    small=(unshare -m bash -c 'small_fs "$@"' _ "$work/small")
  elif unshare -rm true 2>/dev/null; then
    small=(unshare -rm bash -c 'small_fs "$@"' _ "$work/small")
  fi
fi
if [ ${#small[@]} -eq 0 ]; then
  command -v prlimit >/dev/null 2>&1 || { echo "skipped: neither a small file system nor prlimit"; exit 77; }
  # Past the limit a write fails with EFBIG; the recorder ignores SIGXFSZ.
  small=(prlimit --fsize=$((6 * 1024 * 1024)):unlimited)
fi
start_recorder full "${small[@]}"
record "$work/full.log"
wait_for "grep -q 'recorder: warned that the recording stopped' '$work/full.log'" 600 ||
  fail "the full disk did not stop the recording with a warning"
shot disk-full
warned=$(sed -n 's/.*recorder: warned that the recording stopped (\(.*\)), \(-\?[0-9]*\) ms after.*/\2/p' "$work/full.log")
grep -q 'the disk is full' "$work/full.log" || fail "the warning does not say the disk is full"
[ -n "$warned" ] && within "$warned" 0 1000 || fail "the warning came $warned ms after the first refused frame"
wait_for "grep -q 'recorder: the editor acknowledged' '$work/full.log'" 600 || fail "the recording was not saved"
target=$work/out/Capture-1.mp4
[ -f "$target" ] || fail "no Capture-1.mp4"
count=$(counted "$work/full.log")
duration=$(probe "$target" v:0 stream=duration)
within "$count" 0.5 60 || fail "the recorder counted $count s before the disk was full"
# The frames still on their way to the disk when it filled are lost with
# it: at most the capture's 50 frame slots and the encoder's tenth of a
# second, more of them the busier the machine.  Nothing else may be missing.
rate=$(probe "$target" v:0 stream=r_frame_rate)
pending=$(awk -v r="$rate" 'BEGIN { split(r, f, "/"); print 50 * f[2] / f[1] + 0.1 }')
within "$duration" "$(awk -v c="$count" -v p="$pending" 'BEGIN { print c - 0.5 - p }')" \
  "$(awk -v c="$count" 'BEGIN { print c + 0.5 }')" ||
  fail "the saved recording lasts $duration s, not the $count s recorded before the disk was full"
frames=$(ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$target")
[ "${frames:-0}" -gt 0 ] || fail "the saved recording does not play"
# SIGTERM while nothing is recorded just ends the recorder.
kill -TERM "$recorder_pid"
wait_for ended 300 || fail "the idle recorder did not end after SIGTERM"
echo "full disk: warned after $warned ms, saved $duration s of $count s"

# The rest records a still screen, which the encoder keeps up with on any
# machine: what a kill loses is then the encoder's own delay, not a backlog.
kill "$noise_pid"

# --- SIGTERM, as a logout sends it: saved under the next name, with sound.
settings "$work/temp"
start_recorder term
record "$work/term.log"
# The recording's length: SIGTERM must save all of it.
sleep 3
kill -TERM "$recorder_pid"
wait_for ended 600 || fail "the recorder did not end after SIGTERM"
target=$work/out/Capture-2.mp4
[ -f "$target" ] || fail "SIGTERM saved no Capture-2.mp4"
count=$(counted "$work/term.log")
duration=$(probe "$target" v:0 stream=duration)
within "$duration" "$(awk -v c="$count" 'BEGIN { print c - 0.3 }')" "$(awk -v c="$count" 'BEGIN { print c + 0.3 }')" ||
  fail "after SIGTERM the recording lasts $duration s, not the $count s recorded"
[ "$(probe "$target" a:0 stream=codec_name)" = aac ] || fail "after SIGTERM the recording has no sound"
[ -z "$(ls -A "$work/temp")" ] || fail "SIGTERM left files in the temporary folder: $(ls -A "$work/temp")"
echo "SIGTERM: saved $duration s of $count s"

# --- SIGKILL: nothing runs at the end; the next start offers the recording.
start_recorder kill
record "$work/kill.log"
# The recording's length, and at least a piece of it on the disk for the
# kill to leave behind.
sleep 3
wait_for "grep -q 'the picture is on the disk' '$work/kill.log'" 300 || fail "the recording wrote nothing"
killed=$(date +%s.%N)
kill -KILL "$recorder_pid"
wait_for ended 100 || fail "the recorder outlived SIGKILL"
ls "$work/temp"/velmora-recorder-*/~temp-*.mp4 >/dev/null 2>&1 || fail "SIGKILL left no temporary video"
# SIGTERM while the question is open ends the recorder and keeps the
# recording for the next start.
start_recorder asked
wait_for "grep -q 'recorder: offering the unfinished recording' '$work/asked.log'" 300 ||
  fail "the next start did not offer the killed recording"
settled_box "the recovery question"
# A second start hands over to it while the question is open.
timeout 20 "$bin/velmora-recorder" >"$work/second.log" 2>&1 || fail "a second start was not answered with the question open"
kill -TERM "$recorder_pid"
wait_for ended 300 || fail "the recorder did not end after SIGTERM with its question open"
ls "$work/temp"/velmora-recorder-*/~temp-*.mp4 >/dev/null 2>&1 || fail "SIGTERM with the question open lost the recording"
echo "SIGTERM with the recovery question open: ended, the recording kept"
start_recorder recover
wait_for "grep -q 'recorder: offering the unfinished recording' '$work/recover.log'" 300 ||
  fail "the next start did not offer the killed recording"
# The question shows its icon and the whole of its text, its last line
# ("Cancel deletes it.") the fourth or later at the window's width: the
# smallest window of the recorder's name is the box.
settled_box "the recovery question"
shot recovery-offer
grab_without_pointer "$work/offer.rgb"
read -r _ lines _ icon < <(python3 "$(dirname "$0")/message-box.py" "$work/offer.rgb" 1280 "$box_x" "$box_y" "$box_w" "$box_h")
echo "recovery question: $lines lines of text, $icon pixels of icon in a box of ${box_w}x$box_h"
[ "$icon" -ge 500 ] || fail "the recovery question shows no icon"
[ "$lines" -ge 4 ] || fail "the recovery question shows $lines lines of its text"
xdotool key Return
wait_for "grep -q 'recorder: the editor acknowledged' '$work/recover.log'" 600 || fail "the recovered recording was not saved"
target=$work/out/Capture-3.mp4
[ -f "$target" ] || fail "the recovery saved no Capture-3.mp4"
duration=$(probe "$target" v:0 stream=duration)
# The time the recorder had counted when it was killed (it counts from the
# wall-clock time it traced) bounds the recording from above. What the kill
# must not lose is what was on the disk: the picture up to where the encoder
# last traced a whole fragment written, to the rounding of the trace's
# milliseconds, far less than a frame. The frames after it, captured and
# not yet in a whole fragment, die with the process, more of them the
# busier the machine.
began=$(sed -n 's/.*recorder: counting the recorded time from \([0-9.]*\) s since the epoch.*/\1/p' "$work/kill.log" | tail -n 1)
[ -n "$began" ] || fail "the recorder did not say when it began counting"
count=$(awk -v k="$killed" -v b="$began" 'BEGIN { printf "%.3f", k - b }')
written=$(sed -n 's/.*engine encoder: the picture is on the disk up to \([0-9.]*\) s.*/\1/p' "$work/kill.log" | tail -n 1)
[ -n "$written" ] || fail "the recorder did not say what it had written before the kill"
within "$duration" "$(awk -v w="$written" 'BEGIN { print w - 0.005 }')" "$(awk -v c="$count" 'BEGIN { print c + 0.3 }')" ||
  fail "the recovered recording lasts $duration s of the $count s recorded ($written s of it on the disk)"
[ "$(probe "$target" a:0 stream=codec_name)" = aac ] || fail "the recovered recording has no sound"
[ -z "$(ls -A "$work/temp")" ] || fail "the recovery left files in the temporary folder: $(ls -A "$work/temp")"
echo "SIGKILL: recovered $duration s of $count s, $written s of it on the disk"

# --- A crash: a report is written and a notice names it and the log.
if ldd "$bin/velmora-recorder" 2>/dev/null | grep -q -e libasan -e libtsan; then
  echo "crash: skipped, the sanitizers own the fatal signals"
  exit 0
fi
# One recorder a user: the one that recovered goes first.
kill -TERM "$recorder_pid"
wait_for ended 300 || fail "the idle recorder did not end after SIGTERM"
start_recorder crash
kill -SEGV "$recorder_pid"
wait_for ended 100 || fail "the recorder outlived SIGSEGV"
reports="$XDG_STATE_HOME/Kerbo Systems/Pixalto Velmora/CrashDumps"
wait_for "ls \"\$reports\"/*.crash.txt >/dev/null 2>&1" 100 || fail "the crash left no report"
report=$(ls "$reports"/*.crash.txt | head -n 1)
grep -q "signal: 11" "$report" || fail "the report does not name the signal"
wait_for "notice=\$(xdotool search --onlyvisible --name '^Velmora\$' 2>/dev/null | head -n 1); [ -n \"\$notice\" ]" 300 ||
  fail "no crash notice came"
pids+=("$(xdotool getwindowpid "$notice")")
shot crash-notice
recorder_log=$(ls "$XDG_STATE_HOME"/Kerbo\ Systems/Pixalto\ Velmora/Logs/velmora-recorder*.log 2>/dev/null | head -n 1)
[ -n "$recorder_log" ] || fail "the recorder keeps no log"
wait_for "grep -qF \"recorder: the program crashed; its report is \$report\" \"\$recorder_log\"" 100 ||
  fail "the log does not name the crash's report"
echo "crash: report $(basename "$report"), notice shown"
