#!/usr/bin/env bash
# How the editor ends and what the next start offers, with the real program:
# an end request (SIGTERM) without a display keeps the unsaved work for the
# next start; that start, given a project file, asks to recover and a Yes
# opens the recovered work; SIGTERM on a display asks to save like a close,
# and after such an end the next start asks nothing.
#   recovery-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg
on_private_display "$@"

shot_prefix=recovery
source "$(dirname "$0")/recovery-session.sh"

# Ends the editor started last with SIGTERM and checks it ended by itself
# with status 0.
terminate() {
  kill -TERM "$editor_pid"
  wait_exit "$editor_pid" || fail "SIGTERM did not end the editor ($1)"
  local status=0
  wait "$editor_pid" || status=$?
  editor_pid=
  [ "$status" -eq 0 ] || fail "the editor ended with status $status after SIGTERM ($1)"
}

clip=$work/media/clip.mp4
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x180:rate=30:duration=2 -pix_fmt yuv420p "$clip"

# --- 1. No display: the imported clip is unsaved work ----------------------
start_offscreen_with "$clip"
terminate "no display"
[ "$(setting ExitUnexpected)" = "dword:1" ] || fail "the kept copy is not offered to the next start"
copy_name=$(setting AutoSaveFile | sed 's/^sz://')
copy_folder=$(setting AutoSaveFolder | sed 's/^sz://')
[ -n "$copy_name" ] || fail "no recovery copy is named"
copy="$copy_folder/$copy_name"
[ -s "$copy" ] || fail "the recovery copy $copy was not written"
grep -q "clip.mp4" "$copy" || fail "the recovery copy does not hold the imported clip"

# A project of its own to start with: the copy under another name.
project=$work/projects/asked.vmpx
cp "$copy" "$project"

# --- 2. Started with a project file: Yes opens the recovered copy ----------
"$bin/velmora-editor" "$project" >>"$work/editor.log" 2>&1 &
editor_pid=$!
question=$(wait_window '^Velmora$') || fail "the start did not ask to recover"
shot "recover-question"
focus "$question"
xdotool key Return # Yes, the first button
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
# The deferred start loads the copy behind its progress dialog. The copy is
# of a project never saved: it comes back under its own name, not the copy's
# nor the command line's.
wait_started || fail "the start with the recovery copy did not finish"
title=$(xdotool getwindowname "$editor_window")
shot "recovered"
[ "$title" = "asked.vmpx - Velmora" ] && fail "the command-line project opened although Yes was answered"
[ "$title" = "Untitled.vmpx - Velmora" ] || fail "the recovered project is not named as it was: $title"

# SIGTERM on a display asks nothing either: the recovered work goes back
# into a copy for the next start.
signal_editor TERM
ended_within_bound "recovered project"
[ "$(setting ExitUnexpected)" = "dword:1" ] || fail "the end does not offer the recovered work again"
again="$copy_folder/$(setting AutoSaveFile | sed 's/^sz://')"
grep -q "clip.mp4" "$again" || fail "the copy the end kept does not hold the clip"

# --- 3. No to the next start's question deletes the copy ---------------------
"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
question=$(wait_window '^Velmora$') || fail "the start did not offer the kept copy"
answer_no "$question"
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear after No"
wait_started || fail "the start after No did not finish"
[ -e "$again" ] && fail "the declined recovery copy is still there"
terminate "declined copy, nothing unsaved"
[ "$(setting ExitUnexpected)" = "dword:0" ] || fail "a normal end left the unexpected-exit mark"

# --- 4. After that end the next start asks nothing -------------------------
"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
# A question of the start would hold it: once it has finished, none came.
wait_started || fail "the start after a normal end did not finish"
if xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1; then
  fail "the start after a normal end asked a question"
fi
shot "clean-start"
# Nothing unsaved: SIGTERM ends it without a question.
terminate "display, nothing unsaved"
[ "$(setting ExitUnexpected)" = "dword:0" ] || fail "SIGTERM left the unexpected-exit mark"
[ "$(setting AutoSaveFile)" = "sz:" ] || fail "an auto-save file is still named"
echo "recovery desktop run passed"
