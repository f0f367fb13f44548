#!/usr/bin/env bash
# The idle recorder stays idle through what its sound server reports, on a
# private X display with a private sound server: the Microphone switch
# turned on, a volume change and an output plugged in each look at the
# device list at most a few times, the recorder uses almost no processor
# time for the next ten seconds, and it answers a click and SIGTERM.
#   recorder-idle-devices.sh <folder of the programs> <screenshot folder>
# Exits 77 (skipped) when the display server, the sound server or the tools
# are missing.
set -euo pipefail

bin=$1
artifacts=$2

needed_tools=(Xvfb xdotool ffmpeg pulseaudio pactl)
source "$(dirname "$0")/recorder-display.sh"
shot_prefix=idle
source "$(dirname "$0")/recorder-session.sh"

# The server events of one kind ("new on client", "change on source", ...)
# seen since the recorder's start, and the recorder's own count of what it did.
events_from=0
events() { tail -n +$((events_from + 1)) "$work/events.log" | grep -c "'$1' on $2 " || true; }
traced() { grep -c "$1" "$work/recorder.log" || true; }
# The recorder's processor time so far in clock ticks.
ticks() { awk '{ print $14 + $15 }' "/proc/$recorder_pid/stat"; }

PULSE_RUNTIME_PATH=$work/pulse PULSE_STATE_PATH=$work/pulse pulseaudio -n --daemonize=no --exit-idle-time=-1 \
  --disallow-exit -L "module-native-protocol-unix auth-anonymous=1 socket=$work/pulse/native" \
  -L "module-null-sink sink_name=speakers" -L "module-null-sink sink_name=voice" >"$work/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER=unix:$work/pulse/native
wait_for "pactl info >/dev/null 2>&1" || fail "the sound server did not start"
pactl load-module module-remap-source master=voice.monitor source_name=testmic >/dev/null
pactl set-default-sink speakers
pactl set-default-source testmic

# Every event the server sends. It listens once it reports one: a client
# of the run's own coming.
pactl subscribe >"$work/events.log" 2>&1 &
pids+=($!)
wait_for "pactl stat >/dev/null 2>&1; [ \"\$(events new client)\" -ge 1 ]" 100 || fail "the server reports no events"

# Polls until the server's events and the recorder's log stand still for
# half a second: the recorder has done what the last change asked of it.
still() {
  local before now
  before=$(cat "$work/events.log" "$work/recorder.log" | wc -c)
  for _ in $(seq 1 60); do
    sleep 0.5
    now=$(cat "$work/events.log" "$work/recorder.log" | wc -c)
    [ "$now" = "$before" ] && return 0
    before=$now
  done
  return 1
}

# The microphone is off at start: the user turns it on.
recorder_settings ScreenCaptureIsFullScreen=dword:1 ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:1
start_recorder recorder
wait_settled "$window" || fail "the recorder's window never settled"
still || fail "the recorder's start never came to rest"
# What its start asked of the server is not counted.
events_from=$(wc -l <"$work/events.log")

geometry() { eval "$(xdotool getwindowgeometry --shell "$window")"; }
# A point of the window's client area, given from its top left at 96 DPI:
# the client area is the bottom 410 pixels of the expanded window, below
# its menu bar, so points are counted up from the window's bottom edge.
click_client() {
  geometry
  xdotool mousemove $((X + $1)) $((Y + HEIGHT - 410 + $2)) click 1
}

# --- The Microphone switch: one list, one meter.
click_client 652 239
wait_for '[ "$(events new source-output)" -ge 1 ]' 100 || fail "the Microphone switch did not open the meter"
# The meter, live from here on, is left out of what must stand still.
geometry
settle_leave_out="$((X + 445 - 4)) $((Y + HEIGHT - 410 + 257 - 4)) $((X + 670 + 4)) $((Y + HEIGHT - 410 + 285 + 4))"
wait_settled "$window" || fail "the window never settled with the meter on"
still || fail "the recorder never came to rest with the meter on"
shot microphone-on
# --- A volume change of the microphone and an output plugged in, each
# reported and answered before the next.
seen=$(events change source)
pactl set-source-volume testmic 90%
wait_for "[ \$(events change source) -gt $seen ]" 100 || fail "the server did not report the volume change"
still || fail "the recorder never came to rest after the volume change"
seen=$(events new sink)
pactl load-module module-null-sink sink_name=plugged >/dev/null
wait_for "[ \$(events new sink) -gt $seen ]" 100 || fail "the server did not report the plugged output"
still || fail "the recorder never came to rest after the output was plugged in"
# --- A second microphone: the list has it, the meter stays on the first.
pactl load-module module-remap-source master=plugged.monitor source_name=secondmic >/dev/null
wait_for "grep -q 'recorder: the sound inputs changed, 2 listed' '$work/recorder.log'" 100 ||
  fail "the recorder did not list the second microphone"

start=$(ticks)
# The idle time measured.
sleep 10
used=$(( $(ticks) - start ))
hz=$(getconf CLK_TCK)
clients=$(events new client)
meters=$(events new source-output)
refreshes=$(traced 'recorder: the sound inputs changed')
opens=$(traced 'recorder: the level meter listens to')
echo "server events: $(wc -l <"$work/events.log"), new clients $clients, meter streams $meters;" \
  "the recorder looked again at the inputs $refreshes times, opened the meter $opens times," \
  "used $used ticks of $hz a second in 10 s"
# The switch lists the inputs and opens the meter (a connection each); the
# volume change is no device change; the new output brings its monitor,
# which is no microphone; the new microphone is listed once more.
[ "$meters" -le 2 ] || fail "the meter was opened $meters times"
[ "$opens" -le 1 ] || fail "the recorder opened its meter $opens times"
[ "$clients" -le 8 ] || fail "the recorder connected to the sound server $clients times"
[ "$refreshes" -le 2 ] || fail "the recorder refreshed its inputs $refreshes times"
# Idle is a few ticks a second at most; the loop took a third of a core.
[ "$used" -le $((hz * 15 / 10)) ] || fail "the idle recorder used $used ticks in 10 s"

# --- A click is answered: Collapse shrinks the window at once.
geometry
tall=$HEIGHT
clicked=$(date +%s%N)
click_client 658 110
wait_for "geometry; [ \$HEIGHT -lt $tall ]" 100 || fail "the recorder did not answer a click"
answered=$(( ($(date +%s%N) - clicked) / 1000000 ))
echo "a click was answered after $answered ms"
[ "$answered" -le 3000 ] || fail "a click was answered after $answered ms"

# --- SIGTERM ends it.
kill -TERM "$recorder_pid"
wait_for "! kill -0 $recorder_pid 2>/dev/null" 300 || fail "the idle recorder did not end after SIGTERM"
echo "idle through the sound server's events"
