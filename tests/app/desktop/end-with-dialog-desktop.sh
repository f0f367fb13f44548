#!/usr/bin/env bash
# An end request while a dialog is open, with the real program and real
# signals: SIGTERM (and SIGINT) writes the recovery copy at once, dismisses
# the dialog and ends the editor within five seconds without asking, the
# copy kept. The next start offers the copy, and after a Yes the recovered
# work is the project's own: Ctrl+S writes the project's file and the copy
# goes; the session's settings (the import folder) are kept.
#   end-with-dialog-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg jq
on_private_display "$@"

shot_prefix=end-with-dialog
source "$(dirname "$0")/recovery-session.sh"

make_clip() {
  ffmpeg -loglevel error -f lavfi -i "testsrc2=size=320x180:rate=30:duration=2" -pix_fmt yuv420p "$1"
}
make_clip "$work/media/first.mp4"
make_clip "$work/media/second.mp4"
make_clip "$work/media/third.mp4"
mkdir -p "$work/picked"
make_clip "$work/picked/fourth.mp4"

# --- The user's project: one clip, saved --------------------------------------
# Made by the editor itself: the copy an end without a display keeps, with
# its auto-save mark taken off.
start_offscreen_with "$work/media/first.mp4"
kill -TERM "$editor_pid"
wait_end "$editor_pid" 600 || fail "SIGTERM without a display did not end the editor"
wait "$editor_pid" || fail "the editor ended with an error after SIGTERM without a display"
editor_pid=
folder=$(setting AutoSaveFolder | sed 's/^sz://')
first_copy="$folder/$(setting AutoSaveFile | sed 's/^sz://')"
[ -s "$first_copy" ] || fail "no copy to make the project from"
project=$work/projects/proj1.vmpx
jq '.projecttype.isautosave = 0 | del(.projecttype.originalpath)' "$first_copy" >"$project"
rm -f "$first_copy"
copy="$folder/proj1.autosave.vmpx"

# Starts the editor with the project, hands it a project that is not there
# (it says so, and the second start waits for the box to be closed), then
# one more clip (the unsaved work), and opens the Open dialog over it.
edit_with_dialog_open() {
  "$bin/velmora-editor" "$project" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  editor_window=$(wait_window '^proj1.vmpx - Velmora$') || fail "the project did not open"
  # The hand-over waits for the start to finish.
  "$bin/velmora-editor" "$work/projects/gone.vmpx" >>"$work/editor.log" 2>&1 &
  local second=$!
  local box
  box=$(wait_window '^Velmora$') || fail "a handed-over project that is not there was not reported ($2)"
  shot "$2-not-found"
  focus "$box"
  xdotool key Return
  wait_end "$second" 100 || fail "the second start did not end once the box was closed ($2)"
  wait "$second" || fail "the second start with a missing project failed ($2)"
  [ "$(xdotool getwindowname "$editor_window")" = "proj1.vmpx - Velmora" ] ||
    fail "the missing project replaced the open one ($2)"
  # The running editor answers once the clip is in its bin.
  VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" "$1" >"$work/hand-over.log" 2>&1 || fail "the hand-over of $1 failed"
  cat "$work/hand-over.log" >>"$work/editor.log"
  grep -q "handed over to the running editor, carried out" "$work/hand-over.log" ||
    fail "the running editor did not import $1 ($2)"
  if [ "$2" = bound ]; then
    # A clip added through the import dialog: the folder it came from is
    # the session's setting, which the end must not lose.
    import_media "$work/picked/fourth.mp4" "$2"
    wait_settled "$editor_window" || fail "the window never settled after the import ($2)"
  fi
  focus "$editor_window"
  xdotool key --clearmodifiers ctrl+o
  wait_window '^Open$' >/dev/null || fail "Ctrl+O showed no open dialog"
  shot "$2-dialog-open"
}

# The signal: the copy of the unsaved work is there at once, named for the
# next start; the dialog goes, nothing is asked, and the editor ends.
terminate_with_dialog_open() {
  kill -"$3" "$editor_pid"
  for _ in $(seq 1 100); do
    [ -s "$copy" ] && break
    sleep 0.1
  done
  [ -s "$copy" ] || fail "SIGTERM wrote no recovery copy ($1)"
  jq -e --arg clip "$2" '[.mediabin[] | (.src // .path)] | index($clip) != null' "$copy" >/dev/null ||
    fail "the recovery copy lacks the unsaved clip ($1)"
  jq -e --arg own "$project" '.projecttype.originalpath == $own' "$copy" >/dev/null ||
    fail "the recovery copy does not name the project's file ($1)"
  # The settings are written after the copy: polled, as a loaded machine
  # writes them late.
  for _ in $(seq 1 100); do
    [ "$(setting AutoSaveFile)" = "sz:proj1.autosave.vmpx" ] && break
    sleep 0.1
  done
  [ "$(setting AutoSaveFile)" = "sz:proj1.autosave.vmpx" ] || fail "the copy is not named for the next start ($1)"
  # Five seconds is the bound the editor keeps whatever it is doing.
  wait_end "$editor_pid" 55 || fail "SIG$3 did not end the editor within five seconds ($1)"
  local status=0
  wait "$editor_pid" || status=$?
  editor_pid=
  [ "$status" -eq 0 ] || fail "the editor ended with status $status after SIG$3 ($1)"
  grep -q "Do you want to save" "$work/editor.log" && fail "SIG$3 asked to save ($1)"
  [ -s "$copy" ] || fail "the recovery copy is gone after the end ($1)"
  [ "$(setting ExitUnexpected)" = "dword:1" ] || fail "the end does not offer the copy ($1)"
}

# The next start offers the copy; Yes gives the project back under its own
# name, and Ctrl+S writes its own file without asking.
recover_and_save() {
  "$bin/velmora-editor" "$project" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  question=$(wait_window '^Velmora$') || fail "the start did not offer the recovery copy ($1)"
  focus "$question"
  xdotool key Return # Yes, the first button
  editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear ($1)"
  wait_started || fail "the start with the recovery copy did not finish ($1)"
  title=$(xdotool getwindowname "$editor_window")
  shot "$1-recovered"
  [ "$title" = "proj1.vmpx - Velmora" ] || fail "the recovered project is not the user's: $title ($1)"
  before=$(stat -c %Y.%s "$project")
  focus "$editor_window"
  xdotool key --clearmodifiers ctrl+s
  for _ in $(seq 1 100); do
    [ "$(stat -c %Y.%s "$project")" != "$before" ] && break
    sleep 0.1
  done
  xdotool search --onlyvisible --name '^Save As$' >/dev/null 2>&1 && fail "Ctrl+S asked where to save ($1)"
  [ "$(stat -c %Y.%s "$project")" != "$before" ] || fail "Ctrl+S did not write the project's file ($1)"
  jq -e --arg clip "$2" '[.mediabin[] | (.src // .path)] | index($clip) != null' "$project" >/dev/null ||
    fail "the saved project lacks the recovered clip ($1)"
  jq -e '.projecttype.isautosave == 0' "$project" >/dev/null || fail "the saved project carries the auto-save mark ($1)"
  [ -e "$copy" ] && fail "the recovery copy is still there after the save ($1)"
  [ -e "$folder/proj1.autosave.autosave.vmpx" ] && fail "a copy of the copy was made ($1)"
  # Saved: SIGTERM ends it without a question.
  kill -TERM "$editor_pid"
  wait_end "$editor_pid" 600 || fail "SIGTERM with nothing unsaved did not end the editor ($1)"
  local status=0
  wait "$editor_pid" || status=$?
  editor_pid=
  [ "$status" -eq 0 ] || fail "the editor ended with status $status ($1)"
  [ "$(setting ExitUnexpected)" = "dword:0" ] || fail "a normal end left the unexpected-exit mark ($1)"
}

# --- 1. SIGTERM with a dialog open ---------------------------------------------
edit_with_dialog_open "$work/media/second.mp4" bound
terminate_with_dialog_open bound "$work/media/second.mp4" TERM
[ "$(setting ImportMediaFolder)" = "sz:$work/picked" ] ||
  fail "the end lost the import folder: $(setting ImportMediaFolder)"
recover_and_save bound "$work/media/second.mp4"

# --- 2. SIGINT with a dialog open ----------------------------------------------
edit_with_dialog_open "$work/media/third.mp4" interrupted
terminate_with_dialog_open interrupted "$work/media/third.mp4" INT
recover_and_save interrupted "$work/media/third.mp4"
echo "end with a dialog open desktop run passed"
