#!/usr/bin/env bash
# The editor on one processor that a busy loop shares, opening a project
# whose first picture is a 12-MP HEIC under a title, five times over: each
# time the canvas shows the photo, and Play, Pause and Produce answer.  A
# slow first picture (the HEIC through the picture helper, starved of its
# processor) once left the preview's player waiting on a layer that had
# gone to rest, and the window with it.
#   busy-processor-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server, the input tools or libheif's
# HEVC encoder are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg python3 taskset
on_private_display "$@"

begin_run
use_private_folders
export VELMORA_TRACE=1
mkdir -p "$artifacts" "$work/media"

fail() { fail_with_screen "$artifacts/busy-processor-failure.png" "$@"; }

# Three 4000 x 3000 photos, each its own gradient.
for i in 1 2 3; do
  ffmpeg -loglevel error -y -f lavfi -i "gradients=s=4000x3000:c0=0x2848b0:c1=0xd0b040:n=2:seed=$i" -frames:v 1 \
    "$work/media/photo$i.png"
  "$bin/velmora-test-photoproject" heic "$work/media/photo$i.heic" "$work/media/photo$i.png" ||
    { echo "skipped: libheif has no HEVC encoder"; exit 77; }
done
project=$work/busy.vmpx
"$bin/velmora-test-photoproject" titled "$project" 3 "$work/media/photo1.heic" "$work/media/photo2.heic" \
  "$work/media/photo3.heic" || fail "the project could not be written"

# The last processor this run may use, shared by the editor and a busy loop.
cpu=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
taskset -c "$cpu" bash -c 'while :; do :; done' &
busy=$!
trap 'kill "$busy" 2>/dev/null || true; end_run' EXIT

# The canvas pane of the 1600 x 1000 window.
canvas_area="470 62 1590 635"
plays() { grep -c "The preview played" "$work/editor.log" || true; }

for run in 1 2 3 4 5; do
  : >"$work/editor.log"
  taskset -c "$cpu" "$bin/velmora-editor" "$project" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  # Bounds of two minutes: the editor has half a processor.
  editor_window=$(wait_window 'busy.vmpx - Velmora$' 1200) || fail "open $run: the project's window did not appear"
  for _ in $(seq 1 1200); do
    grep -q "The project is in its window" "$work/editor.log" && break
    sleep 0.1
  done
  focus "$editor_window"
  lit=
  for _ in $(seq 1 240); do
    grab_without_pointer "$work/canvas.raw"
    # shellcheck disable=SC2086
    if pixels inner "$work/canvas.raw" $canvas_area >/dev/null 2>&1; then
      lit=1
      break
    fi
    sleep 0.5
  done
  [ -n "$lit" ] || fail "open $run: the canvas never showed the photo"

  # A pause's line says the play began and ended: Pause once the time
  # display moves.
  before=$(plays)
  play_until_begun 120 || fail "open $run: Space did not start the play"
  xdotool key space
  for _ in $(seq 1 1200); do
    [ "$(plays)" -gt "$before" ] && break
    sleep 0.1
  done
  [ "$(plays)" -gt "$before" ] || fail "open $run: Play and Pause did not answer"

  focus "$editor_window"
  xdotool key --clearmodifiers ctrl+p
  wizard=$(wait_window '^Production Assistant$' 1200) || fail "open $run: Ctrl+P showed no production assistant"
  focus "$wizard"
  xdotool key Escape
  wait_no_window '^Production Assistant$' || fail "open $run: the production assistant did not close"

  kill -TERM "$editor_pid"
  wait_exit "$editor_pid" || fail "open $run: the editor did not end on SIGTERM"
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=
  echo "open $run: the photo shown, Play, Pause and Produce answered"
done
