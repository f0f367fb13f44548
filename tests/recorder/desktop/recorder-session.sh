# The private session of a recorder run, sourced by its scripts: a work
# folder that goes with the run, XDG folders inside it, and the programs
# started (their ids in pids) ended when the run ends.  Extra folders to
# make under the work folder go in session_folders before it is sourced.
# Its steps: fail (the logs of the work folder and a screen grab),
# shot NAME (a grab named after shot_prefix) and wait_for CONDITION
# [TENTHS], which a script may define again after sourcing it;
# start_sound_server, recorder_settings [LINES...], start_recorder NAME [COMMAND...] and
# find_box, settled_box WHAT; and the waits on the display of
# tests/common/settle.sh.
session_folders=("${session_folders[@]}")
display_size=${display_size:-1280x720}
work=$(mktemp -d)
pids=()
source "$(dirname "${BASH_SOURCE[0]}")/../../common/own-processes.sh"
cleanup() {
  # The run is over: nothing is left to save, and an editor asked to end
  # would offer to save its project and wait for an answer.
  signal_own KILL "${pids[@]}"
  for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || true
  done
  # A saved recording starts an editor of its own when none answers; it is
  # this run's (it has the run's home) but not a child the run waits for,
  # and it would go on writing into the work folder while it is removed.
  local started
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    started=()
    for pid in $(pgrep -f "/velmora-" 2>/dev/null || true); do
      if tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "HOME=$work/home"; then
        started+=("$pid")
      fi
    done
    [ "${#started[@]}" -eq 0 ] && break
    kill -KILL "${started[@]}" 2>/dev/null || true
    sleep 0.1
  done
  rm -rf "$work" 2>/dev/null || { sleep 0.5; rm -rf "$work"; }
}
trap cleanup EXIT

export HOME=$work/home
export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
export XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Kerbo Systems" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" \
  "$XDG_RUNTIME_DIR" "$work/out" "$work/temp" "$work/pulse" "$artifacts" "${session_folders[@]/#/$work/}"
chmod 700 "$XDG_RUNTIME_DIR"
export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy VELMORA_TRACE=1
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0"
source "$(dirname "${BASH_SOURCE[0]}")/../../common/settle.sh"

fail() {
  echo "FAILED: $*" >&2
  for log in "$work"/*.log; do
    echo "--- $log" >&2
    tail -n 30 "$log" >&2
  done
  shot failure
  exit 1
}

shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size "$display_size" -i "$DISPLAY" -frames:v 1 \
    "$artifacts/${shot_prefix:-recorder}-$1.png" || true
}

wait_for() {
  for _ in $(seq 1 "${2:-600}"); do
    if eval "$1"; then return 0; fi
    sleep 0.1
  done
  return 1
}

# A sound server of the run's own whose one output, "speakers", is the
# default (its monitor is the system sound); PULSE_SERVER reaches it.
start_sound_server() {
  PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
    --disallow-exit -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
    -L "module-null-sink sink_name=speakers" >"$work/pulse.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER=unix:$work/pulse/native
  wait_for "pactl info >/dev/null 2>&1" || fail "the sound server did not start"
  pactl set-default-sink speakers
}

# The recorder's settings: no file prompt (unless recorder_prompt is 1),
# the output and temporary folders in the work folder, then the lines given.
recorder_settings() {
  {
    printf '[Video%%20Recorder]\nScreenCapturePrompt=dword:%s\n' "${recorder_prompt:-0}"
    printf 'ScreenCaptureOutputFolder=sz:%s\nScreenCaptureTempFolder=sz:%s\n' "$work/out" "${recorder_temp:-$work/temp}"
    printf '%s\n' "$@"
  } >"$XDG_CONFIG_HOME/Kerbo Systems/Pixalto Velmora.ini"
}

# Starts the recorder (optionally inside a command that sets it up) with
# its log in $work/NAME.log and waits for its window: recorder_pid and
# window.
start_recorder() {
  local log=$work/$1.log
  shift
  "$@" "$bin/velmora-recorder" >"$log" 2>&1 &
  recorder_pid=$!
  pids+=($recorder_pid)
  # xdotool ends with BadWindow when a window goes while it looks through
  # them (the moving picture's, a box of the start): it looks again.
  wait_for "window=\$(xdotool search --onlyvisible --name 'Video Recorder' 2>/dev/null | head -n 1); [ -n \"\$window\" ]" ||
    fail "the recorder did not start"
}

# A box of the recorder: the smallest visible window of its name, in box,
# box_x, box_y, box_w and box_h.
find_box() {
  box=
  for id in $(xdotool search --onlyvisible --name 'Video Recorder'); do
    eval "$(xdotool getwindowgeometry --shell "$id")"
    if [ -z "$box" ] || [ $((WIDTH * HEIGHT)) -lt $((box_w * box_h)) ]; then
      box=$id box_x=$X box_y=$Y box_w=$WIDTH box_h=$HEIGHT
    fi
  done
}

# Waits for a box beside the recorder's window, placed and drawn: box,
# box_x, box_y, box_w and box_h.
settled_box() {
  wait_for "[ \$(xdotool search --onlyvisible --name 'Video Recorder' | wc -l) -ge 2 ]" 100 ||
    fail "$1 does not show"
  find_box
  [ -n "$box" ] && [ "$box" != "$window" ] || fail "no box shows beside the recorder's window"
  wait_settled "$box" || fail "$1 never settled"
  find_box
}
