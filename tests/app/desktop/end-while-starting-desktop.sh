#!/usr/bin/env bash
# An end request while a box of the start is open, with the real program and
# real signals: the recovery question, the refusal list of the command
# line's import and the missing-media question of a project opened from a
# file manager each close as their Cancel would, the work goes to the
# recovery copy, and the editor ends within five seconds, asking nothing. The recovery copy the
# question offered is kept and offered again.
#   end-while-starting-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg jq
on_private_display "$@"

shot_prefix=end-while-starting
source "$(dirname "$0")/recovery-session.sh"

# The editor started last has ended by itself (within the tenths of a
# second given), with status 0.
ended() {
  wait_end "$editor_pid" "$2" || fail "the editor was still running after the end request ($1)"
  local status=0
  wait "$editor_pid" || status=$?
  editor_pid=
  [ "$status" -eq 0 ] || fail "the editor ended with status $status ($1)"
}

# Starts the editor on a display with the arguments and waits for the
# start's box.
start_with_box() {
  local what=$1
  shift
  "$bin/velmora-editor" "$@" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  wait_window '^Velmora$' >/dev/null || fail "the start showed no box ($what)"
  shot "$what-box"
}

make_clip() {
  ffmpeg -loglevel error -f lavfi -i "testsrc2=size=320x180:rate=30:duration=2" -pix_fmt yuv420p "$1"
}
make_clip "$work/media/first.mp4"
make_clip "$work/media/second.mp4"
head -c 65536 /dev/urandom >"$work/media/damaged.mp4"

# A recovery copy to offer: the one an end without a display keeps. It is
# also the project of the missing-media question below.
start_offscreen_with "$work/media/first.mp4"
kill -TERM "$editor_pid"
ended "no display" 600
folder=$(setting AutoSaveFolder | sed 's/^sz://')
copy_name=$(setting AutoSaveFile | sed 's/^sz://')
copy="$folder/$copy_name"
[ -s "$copy" ] || fail "no recovery copy to offer"
project=$work/projects/proj1.vmpx
jq '.projecttype.isautosave = 0 | del(.projecttype.originalpath)' "$copy" >"$project"

# --- 1. The recovery question: SIGTERM, and at the next start SIGINT -----------
for signal in TERM INT; do
  start_with_box "recovery-$signal"
  kill -"$signal" "$editor_pid"
  # Nothing else is unsaved: no question, only the start's own end.
  ended "recovery question, SIG$signal" 600
  [ -s "$copy" ] || fail "the offered recovery copy went with the closed question (SIG$signal)"
  [ "$(setting ExitUnexpected)" = "dword:1" ] || fail "the next start would not offer the copy (SIG$signal)"
  [ "$(setting AutoSaveFile)" = "sz:$copy_name" ] || fail "the copy is no longer named for the next start (SIG$signal)"
done
rm -f "$copy"

# --- 2. The import's refusal list; the imported clip is unsaved work ------------
start_with_box refusal "$work/media/second.mp4" "$work/media/damaged.mp4"
kill -TERM "$editor_pid"
# The copy holds the clip the import took, and is named for the next start;
# no save question follows.
for _ in $(seq 1 300); do
  kept=$(setting AutoSaveFile | sed 's/^sz://')
  [ -n "$kept" ] && [ -s "$folder/$kept" ] &&
    jq -e --arg clip "$work/media/second.mp4" '[.mediabin[] | (.src // .path)] | index($clip) != null' \
      "$folder/$kept" >/dev/null 2>&1 && break
  sleep 0.1
done
jq -e --arg clip "$work/media/second.mp4" '[.mediabin[] | (.src // .path)] | index($clip) != null' \
  "$folder/$kept" >/dev/null 2>&1 || fail "the recovery copy lacks the imported clip (refusal list)"
shot refusal-after-term
ended "refusal list" 55
[ -s "$folder/$kept" ] || fail "the recovery copy is gone after the end (refusal list)"
[ "$(setting ExitUnexpected)" = "dword:1" ] || fail "the end does not offer the copy (refusal list)"
rm -f "$folder/$kept"

# --- 3. A project whose media is gone, as a file manager opens it ---------------
mv "$work/media/first.mp4" "$work/first-moved.mp4"
start_with_box missing "$project"
kill -TERM "$editor_pid"
ended "missing-media question" 55
# A second request while the first waits ends at once.
start_with_box missing-twice "$project"
kill -TERM "$editor_pid"
kill -INT "$editor_pid"
ended "missing-media question, two requests" 55
echo "end while starting desktop run passed"
