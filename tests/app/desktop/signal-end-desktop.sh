#!/usr/bin/env bash
# SIGTERM and SIGINT in each state a user can leave the editor in, with the
# real program and real signals: a start-up box (the recovery question, the
# refusal list of the command line's import), an import running, the save
# question, a produce. Each time the unsaved work is in the recovery copy
# named for the next start and the editor has ended within five seconds,
# asking nothing. Then three editors that run on their own, ended together,
# each leave their own copy, and the next start offers each one.
#   signal-end-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg jq python3
on_private_display "$@"

shot_prefix=signal-end
source "$(dirname "$0")/recovery-session.sh"

make_clip() {
  ffmpeg -loglevel error -f lavfi -i "testsrc2=size=320x180:rate=30:duration=${2:-2}" -pix_fmt yuv420p "$1"
}
make_clip "$work/media/first.mp4"
make_clip "$work/media/second.mp4"
make_clip "$work/media/long.mp4" 90
head -c 65536 /dev/urandom >"$work/media/damaged.mp4"
mkdir -p "$work/photos"
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=4000x3000:rate=1" -frames:v 60 -q:v 3 "$work/photos/p%03d.jpg"

table=()
note() { table+=("$(printf '%-28s %6s s   copy %-3s  ended by %s' "$1" "$end_seconds" "$2" "$ended_by")"); }

# A start with unsaved work: the clip imported from the command line.
start_with_clip() {
  "$bin/velmora-editor" "$1" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear ($2)"
  wait_started || fail "the start did not finish ($2)"
}

# Each state in its turn: a copy the settings name, with the clip, after
# the end.
forget_copies() {
  local folder
  folder=$(setting AutoSaveFolder | sed 's/^sz://')
  [ -n "$folder" ] && rm -f "$folder"/*.vmpx "$folder"/.*.lock
  return 0
}

# --- The refusal list of a start-up import -------------------------------------
for signal in TERM INT; do
  "$bin/velmora-editor" "$work/media/second.mp4" "$work/media/damaged.mp4" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  wait_window '^Velmora$' >/dev/null || fail "the start showed no refusal list (SIG$signal)"
  shot "refusal-$signal"
  signal_editor "$signal"
  ended_within_bound "refusal list, SIG$signal"
  named_copy_holds "$work/media/second.mp4" || fail "the copy lacks the imported clip (refusal list, SIG$signal)"
  note "refusal list (SIG$signal)" yes
  [ "$(setting ExitUnexpected)" = "dword:1" ] || fail "the end does not offer the copy (refusal list)"
done

# --- The recovery question of the next start -------------------------------------
"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
wait_window '^Velmora$' >/dev/null || fail "the next start did not offer the copy"
shot recovery-question
signal_editor TERM
ended_within_bound "recovery question"
named_copy_holds "$work/media/second.mp4" || fail "the offered copy went with the question"
note "recovery question" kept
forget_copies

# --- An import running -----------------------------------------------------------
start_with_clip "$work/media/first.mp4" import
"$bin/velmora-editor" "$work/photos"/p*.jpg >>"$work/editor.log" 2>&1 &
hand_over=$!
# The checks run while their progress shows; the hand-over is answered
# when the import has ended.
for _ in $(seq 1 600); do
  xdotool search --onlyvisible --name '^Import Media$' >/dev/null 2>&1 && break
  kill -0 "$hand_over" 2>/dev/null || break
  sleep 0.1
done
shot import-running
signal_editor TERM
ended_within_bound "import running"
wait "$hand_over" 2>/dev/null || true
named_copy_holds "$work/media/first.mp4" || fail "the copy lacks the clip imported before (import running)"
note "import running" yes
forget_copies

# --- The save question -----------------------------------------------------------
start_with_clip "$work/media/first.mp4" "save question"
focus "$editor_window"
xdotool key --clearmodifiers ctrl+n
wait_window '^Velmora$' >/dev/null || fail "Ctrl+N did not ask to save the unsaved clip"
shot save-question
signal_editor TERM
ended_within_bound "save question"
named_copy_holds "$work/media/first.mp4" || fail "the copy lacks the clip (save question)"
note "save question" yes
forget_copies

# --- A produce -------------------------------------------------------------------
start_with_clip "$work/media/long.mp4" produce
focus "$editor_window"
wait_settled "$editor_window" || fail "the window never settled (produce)"
onto_timeline 236 144 Return || fail "the size question stayed open (produce)"
wait_settled "$editor_window" || fail "the window never settled with the clip on the timeline (produce)"
produce_with_defaults
wait_window '^Pixalto Velmora$' >/dev/null || fail "no produce is running"
# The produce is under way once its output's first bytes are on the disk.
for _ in $(seq 1 600); do
  [ -n "$(find "$HOME" -name '.*.part' -size +0 2>/dev/null | head -n 1)" ] && break
  sleep 0.1
done
[ -n "$(find "$HOME" -name '.*.part' -size +0 2>/dev/null | head -n 1)" ] || fail "the produce wrote nothing (produce)"
shot produce
signal_editor TERM
ended_within_bound produce
named_copy_holds "$work/media/long.mp4" || fail "the copy lacks the clip (produce)"
note "produce" yes
forget_copies

# --- Three editors on their own, ended together ------------------------------------
# Each has its own runtime folder, so none hands its start to another (as a
# start that gave up waiting for a busy editor runs on its own); the
# settings and the auto-save folder are the user's one.
pids=()
for n in 1 2 3; do
  mkdir -p "$work/runtime-$n"
  chmod 700 "$work/runtime-$n"
  make_clip "$work/media/own-$n.mp4"
  XDG_RUNTIME_DIR=$work/runtime-$n "$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 600); do
    [ "$(xdotool search --onlyvisible --name ' - Velmora$' 2>/dev/null | wc -l)" -ge "$n" ] && break
    sleep 0.1
  done
  # The clip comes by a hand-over: what the editor says it carried out must
  # be in its copy.
  XDG_RUNTIME_DIR=$work/runtime-$n VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" "$work/media/own-$n.mp4" \
    >"$work/hand-over.log" 2>&1 || fail "the hand-over to editor $n failed"
  cat "$work/hand-over.log" >>"$work/editor.log"
  grep -q "handed over to the running editor, carried out" "$work/hand-over.log" ||
    fail "editor $n did not carry out the hand-over"
done
shot three-editors
kill -TERM "${pids[@]}"
for pid in "${pids[@]}"; do
  wait_end "$pid" 60 || fail "editor $pid did not end within six seconds of the logout"
  wait "$pid" || fail "editor $pid ended with an error"
done
folder=$(setting AutoSaveFolder | sed 's/^sz://')
for n in 1 2 3; do
  found=
  for copy in "$folder"/*.vmpx; do
    jq -e --arg clip "$work/media/own-$n.mp4" '[.mediabin[] | (.src // .path)] | index($clip) != null' "$copy" \
      >/dev/null 2>&1 && found=$copy
  done
  [ -n "$found" ] || fail "editor $n's clip is in no recovery copy"
  echo "editor $n's clip is in $(basename "$found")"
done
# The next start offers each in its turn: No to each, three questions.
"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
for n in 1 2 3; do
  question=$(wait_window '^Velmora$') || fail "the next start offered only $((n - 1)) of the three copies"
  shot "offered-$n"
  answer_no "$question"
done
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear after the questions"
xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1 && fail "a fourth copy was offered"
[ -z "$(ls "$folder"/*.vmpx 2>/dev/null)" ] || fail "declined copies are still there: $(ls "$folder")"
signal_editor TERM
ended_within_bound "after the questions"

echo "state                          end        copy      "
printf '%s\n' "${table[@]}"
echo "signal end desktop run passed"
