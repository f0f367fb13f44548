#!/usr/bin/env bash
# Several editors of one user, as logouts, crashes and second logins leave
# them, with the real program and real signals: no editor's end loses
# another's work. An empty editor ended beside one that was ended (SIGTERM)
# or crashed (SIGKILL) keeps the other's copy and its name in the settings;
# a start ended while it asks about three copies keeps all three; photos
# handed to an editor sitting in its start-up question are in its copy once
# they are acknowledged, whether the question is answered or the editor is
# ended in it; photos handed to an empty editor and ended while they are
# checked are in its copy and checked again when it is opened. After each
# sequence every photo is in some copy, and the next start offers each one.
#   shared-copies-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg jq python3 taskset
on_private_display "$@"

shot_prefix=shared-copies
source "$(dirname "$0")/recovery-session.sh"

# A failure keeps what each editor said, too.
eval "$(declare -f fail | sed '1s/^fail/session_fail/')"
fail() {
  rm -rf "$artifacts/$shot_prefix-editor-logs"
  cp -r "$work/logs" "$artifacts/$shot_prefix-editor-logs" 2>/dev/null || true
  session_fail "$@"
}

# Every editor this run started, ended hard when the run ends.
all_pids=()
end_all() {
  signal_own KILL "${all_pids[@]}"
  cleanup
}
trap end_all EXIT

mkdir -p "$work/photos" "$work/logs"
photo() {
  [ -f "$work/photos/$1.jpg" ] ||
    ffmpeg -loglevel error -f lavfi -i "testsrc2=size=640x480:rate=1" -frames:v 1 -q:v 3 "$work/photos/$1.jpg"
  echo "$work/photos/$1.jpg"
}

# Starts an editor named $1 with its own runtime folder (so no start of
# another hands its request to it) on the files after it; its id is in
# pid_of[$1], what it says in $work/logs/$1.log.
declare -A pid_of
# What an editor is started under (a processor set), when a part asks.
launch=()
start_editor() {
  local name=$1
  shift
  mkdir -p "$work/runtime-$name"
  chmod 700 "$work/runtime-$name"
  XDG_RUNTIME_DIR=$work/runtime-$name VELMORA_TRACE=1 "${launch[@]}" "$bin/velmora-editor" "$@" \
    >"$work/logs/$name.log" 2>&1 &
  pid_of[$name]=$!
  all_pids+=($!)
}

# Polls for up to $3 tenths of a second (600 unless given) until the
# editor's log has a line matching the pattern.
said() {
  for _ in $(seq 1 "${3:-600}"); do
    grep -q -- "$2" "$work/logs/$1.log" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# Hands the files to the running editor $1 by a second start in its runtime
# folder, and waits for the answer; the start's log is $work/logs/$2.log.
hand_over() {
  local to=$1 as=$2
  shift 2
  XDG_RUNTIME_DIR=$work/runtime-$to VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" "$@" \
    >"$work/logs/$as.log" 2>&1 || true
  grep -q "handed over to the running editor, carried out" "$work/logs/$as.log"
}

# The editor has ended (within six seconds) with status 0.
ended() {
  local pid=${pid_of[$1]}
  wait_end "$pid" 60 || fail "editor $1 still ran six seconds after its end ($2)"
  local status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || [ "${3:-}" = killed ] || fail "editor $1 ended with status $status ($2)"
}

# The auto-save folder: the settings' (once a run has saved them), else the
# one an editor of a new user writes to.
folder() {
  local named
  named=$( ([ -f "$settings" ] && setting AutoSaveFolder | sed 's/^sz://') || true)
  echo "${named:-$XDG_DATA_HOME/Kerbo Systems/Pixalto Velmora/Auto-Save}"
}
copies() { find "$(folder)" -maxdepth 1 -name '*.vmpx' -type f | wc -l; }

# The recovery copy holding the file, or nothing.
copy_holding() {
  local copy
  for copy in "$(folder)"/*.vmpx; do
    [ -f "$copy" ] || continue
    jq -e --arg file "$1" '[.mediabin[] | (.src // .path)] | index($file) != null' "$copy" >/dev/null 2>&1 &&
      { echo "$copy"; return 0; }
  done
  return 1
}

# Every file named is in some recovery copy.
all_kept() {
  local what=$1 file
  shift
  for file in "$@"; do
    copy_holding "$file" >/dev/null || fail "$(basename "$file") is in no recovery copy ($what); copies: $(ls -a "$(folder)")"
  done
}

# The next start offers every copy holding the files: it asks once a copy,
# and each No deletes the copy asked about; the main window comes after
# the last question, and no copy is left.
offered_next() {
  local what=$1 n=0 before after
  shift
  start_editor next
  while question=$(wait_window '^Velmora$' 300); do
    n=$((n + 1))
    before=$(copies)
    answer_no "$question"
    for _ in $(seq 1 100); do
      after=$(copies)
      [ "$after" -lt "$before" ] && break
      sleep 0.1
    done
    [ "$after" -lt "$before" ] || fail "a No deleted no copy ($what)"
    [ "$after" -eq 0 ] && break
  done
  wait_window ' - Velmora$' >/dev/null || fail "the main window did not appear after $n questions ($what)"
  [ "$(copies)" -eq 0 ] || fail "the next start did not offer every copy ($what): $(ls "$(folder)")"
  kill -TERM "${pid_of[next]}"
  ended next "after the questions, $what"
  echo "$what: the next start offered $n copies"
}

wait_windows() {
  for _ in $(seq 1 600); do
    [ "$(xdotool search --onlyvisible --name ' - Velmora$' 2>/dev/null | wc -l)" -ge "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# --- 1. An empty editor's end beside one ended by SIGTERM or SIGKILL ----------
for signal in TERM KILL; do
  start_editor empty
  wait_windows 1 || fail "the empty editor's window did not appear (SIG$signal)"
  start_editor worked
  wait_windows 2 || fail "the second editor's window did not appear (SIG$signal)"
  p=$(photo "crashed-$signal")
  hand_over worked "hand-$signal" "$p" || fail "the photo was not handed over (SIG$signal)"
  if [ "$signal" = KILL ]; then
    # A crash after the copy holds the photo (at the latest the automatic
    # save's).
    for _ in $(seq 1 900); do copy_holding "$p" >/dev/null && break; sleep 0.1; done
    copy_holding "$p" >/dev/null || fail "no copy held the photo before the crash"
  fi
  kill -"$signal" "${pid_of[worked]}"
  ended worked "SIG$signal" killed
  copy=$(copy_holding "$p") || fail "the ended editor kept no copy of its photo (SIG$signal)"
  kill -TERM "${pid_of[empty]}"
  ended empty "beside SIG$signal"
  shot "beside-$signal"
  all_kept "an empty editor's end beside SIG$signal" "$p"
  [ "$(setting ExitUnexpected)" = "dword:1" ] || fail "the empty editor's end cleared the mark (SIG$signal)"
  [ "$(setting AutoSaveFile)" = "sz:$(basename "$copy")" ] ||
    fail "the empty editor's end changed the named copy to '$(setting AutoSaveFile)' (SIG$signal)"
  offered_next "beside SIG$signal" "$p"
  # From now on a minute's automatic save is what a crash leaves.
  sed -i 's/^AutoSaveInterval=.*/AutoSaveInterval=dword:1/' "$settings"
done

# --- 2. A start ended while it asks about three copies --------------------------
three=()
for n in 1 2 3; do
  start_editor "own-$n"
  wait_windows "$n" || fail "editor $n's window did not appear"
  three+=("$(photo "own-$n")")
  hand_over "own-$n" "hand-own-$n" "${three[-1]}" || fail "the photo was not handed to editor $n"
done
kill -TERM "${pid_of[own-1]}" "${pid_of[own-2]}" "${pid_of[own-3]}"
for n in 1 2 3; do ended "own-$n" "three ended together"; done
all_kept "three ended together" "${three[@]}"
locks_before=$(ls -a "$(folder)" | grep -c '\.lock$')
start_editor asked
wait_window '^Velmora$' >/dev/null || fail "the start did not ask about the three copies"
shot asked-about-three
kill -TERM "${pid_of[asked]}"
ended asked "ended in its question"
all_kept "a start ended in its question" "${three[@]}"
[ "$(ls -a "$(folder)" | grep -c '\.lock$')" -eq "$locks_before" ] ||
  fail "the start ended in its question took lock files: $(ls -a "$(folder)")"

# --- 3. Photos handed to an editor in its start-up question ---------------------
# a. The question is answered (Yes: it opens the newest copy); the photos it
# queued are acknowledged, and it crashes at once.
start_editor boxed
wait_window '^Velmora$' >/dev/null || fail "the start did not ask (answered box)"
queued=("$(photo queued-1)" "$(photo queued-2)")
XDG_RUNTIME_DIR=$work/runtime-boxed VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" "${queued[0]}" \
  >"$work/logs/queue-1.log" 2>&1 &
said boxed "1 waiting" || fail "the first hand-over did not reach the editor in its box"
XDG_RUNTIME_DIR=$work/runtime-boxed VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" "${queued[1]}" \
  >"$work/logs/queue-2.log" 2>&1 &
said boxed "2 waiting" || fail "the second hand-over did not reach the editor in its box"
shot box-with-hand-overs
focus "$(wait_window '^Velmora$')"
xdotool key Return
for n in 1 2; do
  said "queue-$n" "handed over to the running editor" || fail "hand-over $n was never answered"
  grep -q "carried out" "$work/logs/queue-$n.log" || fail "hand-over $n was not carried out"
done
kill -KILL "${pid_of[boxed]}"
ended boxed "crashed after the hand-overs" killed
all_kept "hand-overs to an editor in its box, then a crash" "${three[@]}" "${queued[@]}"

# b. The session ends while it asks: the editor and the starts waiting on it
# are ended together.
start_editor boxed
wait_window '^Velmora$' >/dev/null || fail "the start did not ask (ended box)"
waiting=("$(photo waiting-1)" "$(photo waiting-2)")
XDG_RUNTIME_DIR=$work/runtime-boxed VELMORA_TRACE=1 "$bin/velmora-editor" "${waiting[0]}" \
  >"$work/logs/wait-1.log" 2>&1 &
pid_of[wait-1]=$!
all_pids+=($!)
said boxed "1 waiting" || fail "the first hand-over did not reach the editor in its box"
XDG_RUNTIME_DIR=$work/runtime-boxed VELMORA_TRACE=1 "$bin/velmora-editor" "${waiting[1]}" \
  >"$work/logs/wait-2.log" 2>&1 &
pid_of[wait-2]=$!
all_pids+=($!)
said boxed "2 waiting" || fail "the second hand-over did not reach the editor in its box"
kill -TERM "${pid_of[boxed]}" "${pid_of[wait-1]}" "${pid_of[wait-2]}"
ended boxed "ended in its box"
ended wait-1 "a start waiting on the box" killed
ended wait-2 "a start waiting on the box" killed
all_kept "the session ended while an editor asked" "${three[@]}" "${queued[@]}" "${waiting[@]}"
offered_next "hand-overs and a question ended" "${three[@]}" "${queued[@]}" "${waiting[@]}"

# --- 4. An empty editor ended while it checks the photos handed to it -----------
# Many, checked on one processor that a busy loop shares, so that their
# checks still run when the end comes however fast the machine is.
mkdir -p "$work/phone"
ffmpeg -loglevel error -f lavfi -i "testsrc2=size=4000x3000:rate=1" -frames:v 150 -q:v 3 "$work/phone/p%03d.jpg"
phone=("$work"/phone/p*.jpg)
cpu=$(python3 -c 'import os; print(max(os.sched_getaffinity(0)))')
taskset -c "$cpu" bash -c 'while :; do :; done' &
busy=$!
all_pids+=("$busy")
launch=(taskset -c "$cpu")
start_editor checking
launch=()
wait_windows 1 || fail "the empty editor's window did not appear (checks)"
XDG_RUNTIME_DIR=$work/runtime-checking VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" "${phone[@]}" \
  >"$work/logs/phone.log" 2>&1 &
progress=$(wait_window '^Import Media$') || fail "no check of the photos was seen running"
shot checking
kill -TERM "${pid_of[checking]}"
ended checking "ended during the checks"
kill "$busy" 2>/dev/null || true
# The end request came while the checks ran: its line comes before theirs
# (if they ended at all).
end_line=$(grep -n "end requested" "$work/logs/checking.log" | head -n 1 | cut -d: -f1 || true)
checked_line=$(grep -n "files checked and taken" "$work/logs/checking.log" | head -n 1 | cut -d: -f1 || true)
[ -n "$end_line" ] || fail "the editor did not say it was asked to end (checks)"
[ -z "$checked_line" ] || [ "$checked_line" -gt "$end_line" ] ||
  fail "the checks ended before the end request came; the run did not see them running"
all_kept "ended during the checks" "${phone[@]}"
# Opened again, the photos are checked as an import and the copy then
# holds them checked.
start_editor reopened
focus "$(wait_window '^Velmora$')" || fail "the next start did not offer the checked photos"
xdotool key Return
said reopened "files were still being checked; checked now" 600 || fail "the photos being checked were not checked again when the copy opened"
said reopened "files checked and taken" 1200 || fail "the checks of the reopened photos did not end"
kill -TERM "${pid_of[reopened]}"
ended reopened "after the checks of the copy"
copy=$(copy_holding "${phone[0]}") || fail "the reopened photos are in no copy"
[ "$(jq '[.mediabin[] | select(.pending == 1)] | length' "$copy")" = 0 ] ||
  fail "photos checked again are still marked as being checked"
[ "$(jq '.mediabin | length' "$copy")" = 150 ] || fail "the copy does not hold the 150 photos"
echo "shared copies desktop run passed"
