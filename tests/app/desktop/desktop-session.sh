# Shared by the editor's desktop runs (sourced, not run).

# Exits 77 (skipped) unless every named tool is installed.
need_tools() {
  local tool
  for tool in "$@"; do
    if ! command -v "$tool" >/dev/null 2>&1; then
      echo "skipped: $tool is not installed"
      exit 77
    fi
  done
}

# The size of the private display: 1600 x 1000 unless a run sets
# display_size before it sources this file.
display_size=${display_size:-1600x1000}
source "$(dirname "${BASH_SOURCE[0]}")/../../common/settle.sh"
source "$(dirname "${BASH_SOURCE[0]}")/../../common/own-processes.sh"

# Runs the calling script again on a private X display of display_size.
on_private_display() {
  if [ -z "${VELMORA_DESKTOP_RUN:-}" ]; then
    export VELMORA_DESKTOP_RUN=1
    exec bash "$(dirname "$0")/../../common/private-display.sh" "$display_size" bash "$0" "$@"
  fi
}

# Private home, settings, data, cache, state and runtime folders under
# $work, and the platform the editor is to use.
use_private_folders() {
  export HOME=$work/home
  export XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_CACHE_HOME=$work/cache
  export XDG_STATE_HOME=$work/state XDG_RUNTIME_DIR=$work/runtime
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_STATE_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
  export QT_QPA_PLATFORM=xcb SDL_AUDIODRIVER=dummy
  # Under the sanitizers the X client libraries' own allocations at exit are
  # not the editor's; leaks are the unit tests' business. The window system's
  # client library hands Qt counted names without an end, which the strict
  # string check reads past.
  export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0"
}

# The first visible window whose title matches, polled for up to a minute
# (or the number of tenths of a second given second).
wait_window() {
  local id
  for _ in $(seq 1 "${2:-600}"); do
    id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 || true)
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# Polls for up to a minute until the process has ended.
wait_exit() {
  for _ in $(seq 1 600); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

focus() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
}

# Polls for up to a minute until no visible window's title matches.
wait_no_window() {
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name "$1" >/dev/null 2>&1 || return 0
    sleep 0.1
  done
  return 1
}

# Types a text into the name field of a file dialog and accepts it.
type_into_dialog() {
  focus "$1"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 15 "$2"
  xdotool key Return
}

# Adds files through the import dialog (Ctrl+M on the main window) and
# waits until the dialog has gone; the second argument names the step in a
# failure.
import_media() {
  local where=${2:+ ($2)} dialog
  focus "$editor_window"
  xdotool key --clearmodifiers ctrl+m
  dialog=$(wait_window '^Add Media Files$') || fail "Ctrl+M showed no import dialog$where"
  type_into_dialog "$dialog" "$1"
  wait_no_window '^Add Media Files$' || fail "the import dialog stayed open$where"
}

# A drag as a hand makes it: pressed, ten steps, a rest until the display
# stands still under the pointer (the program has drawn its answer to the
# drag), released.
drag() {
  local x0=$1 y0=$2 x1=$3 y1=$4 step
  xdotool mousemove --sync "$x0" "$y0"
  xdotool mousedown 1
  for step in 1 2 3 4 5 6 7 8 9 10; do
    xdotool mousemove --sync $((x0 + (x1 - x0) * step / 10)) $((y0 + (y1 - y0) * step / 10))
    sleep 0.05
  done
  xdotool mousemove --sync "$x1" "$y1"
  # What the drop brings is checked after it.
  wait_settled screen || true
  xdotool mouseup 1
}

# The private display saved as a PNG, kept even when the
# grab fails (a run that is failing already); and as raw RGB24 to measure.
save_screen() {
  ffmpeg -loglevel error -y -f x11grab -video_size "$display_size" -i "$DISPLAY" -frames:v 1 "$1" || true
}
grab_screen() {
  ffmpeg -loglevel error -y -f x11grab -video_size "$display_size" -i "$DISPLAY" -frames:v 1 -f rawvideo -pix_fmt rgb24 "$1"
}

# The player toolbar's time display under the canvas of the 1600 x 1000
# window, as a checksum of its grey pixels: it moves only while a play's
# clock runs.
player_time() {
  ffmpeg -loglevel error -y -f x11grab -video_size "$display_size" -i "$DISPLAY" -frames:v 1 \
    -vf crop=140:26:880:654 -f rawvideo -pix_fmt gray "$work/time.raw"
  md5sum <"$work/time.raw" | cut -d' ' -f1
}

# Presses Space in the focused main window and waits (up to $1 s, a minute
# by default) until the time display moves: the play has begun, its clock
# running with the frames shown.  A play asked for waits on its first
# pictures, which a busy machine decodes late; what the play does is timed
# from here.
play_until_begun() {
  local at_rest tries=$(( ${1:-60} * 4 ))
  at_rest=$(player_time)
  xdotool key space
  for (( ; tries > 0; tries-- )); do
    [ "$(player_time)" != "$at_rest" ] && return 0
    sleep 0.25
  done
  return 1
}

# Waits until the running editor ($bin/velmora-editor) has finished its start, with what its
# command line asked for (the files imported, the project or the recovery
# copy loaded): a second start with nothing to ask hands its request over
# and ends when it is answered, and the running editor takes requests only
# from then on.  A start held by a question fails after two minutes.
wait_started() {
  VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" >"$work/hand-over.log" 2>&1 || true
  cat "$work/hand-over.log" >>"$work/editor.log"
  grep -q "handed over to the running editor" "$work/hand-over.log"
}

# Puts the bin item at X Y onto the timeline at the playhead (Alt+A) and
# answers the question whether the project takes the media's size, when it
# comes, with KEY (Return: it does; Escape: the project keeps its own).
# Fails when the question stays open.
onto_timeline() {
  local question
  # Input is handled in its order: the item is chosen before the keys come.
  xdotool mousemove "$1" "$2" click 1
  xdotool key --clearmodifiers alt+a
  question=$(wait_window '^Velmora$' 30 || true)
  if [ -n "$question" ]; then
    focus "$question"
    xdotool key "$3"
    wait_no_window '^Velmora$' || return 1
  fi
}

# Answers the question box with No (its second button) and waits until it
# has gone.
answer_no() {
  focus "$1"
  xdotool key Tab Return
  wait_no_window '^Velmora$' || true
}

# Produces the timeline of the main window ($editor_window) as the
# production assistant proposes (Ctrl+P, Return on each page) and waits
# until the assistant has gone and the produce runs.
produce_with_defaults() {
  local wizard
  focus "$editor_window"
  xdotool key --clearmodifiers ctrl+p
  wizard=$(wait_window '^Production Assistant$') || fail "Ctrl+P showed no production assistant"
  focus "$wizard"
  wait_settled "$wizard" || fail "the production assistant never settled"
  changes_and_settles "$wizard" xdotool key Return || fail "Return did not turn the assistant's page"
  xdotool key Return
  wait_no_window '^Production Assistant$' || fail "the production assistant stayed open"
}

# Waits (up to $2 s, 30 by default) until a line of the program's logs in
# $XDG_STATE_HOME matches the pattern $1: the log's own thread writes a
# moment after the line was said, and each write is synced to the disk,
# which a build beside the suite can keep busy for seconds.
wait_logged() {
  local logs="$XDG_STATE_HOME/Kerbo Systems/Pixalto Velmora/Logs" tries=$(( ${2:-30} * 10 ))
  for (( ; tries > 0; tries-- )); do
    grep -rq -- "$1" "$logs" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# A folder of the run's own in $work, and the editor's id in editor_pid
# (empty until one starts): when the run ends the editor is ended hard (an
# end request would keep a recovery copy) and the folder removed.
begin_run() {
  work=$(mktemp -d)
  editor_pid=
  trap end_run EXIT
}
# begin_run in the private folders, with the editor's trace lines (the
# play's counts among them) in its log.
begin_traced_run() {
  begin_run
  use_private_folders
  export VELMORA_TRACE=1
}
end_run() {
  if [ -n "$editor_pid" ]; then
    kill -9 "$editor_pid" 2>/dev/null || true
    wait "$editor_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}

# Ends a failing run: the reason (the arguments after the first), the
# editor's last log lines ($work/editor.log) and the display saved as the
# PNG the first argument names.
fail_with_screen() {
  local picture=$1
  shift
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  save_screen "$picture"
  keep_program_logs "${picture%.png}-logs"
  exit 1
}

# Copies the program's own logs (the run's folder is removed when it ends)
# beside the failure's picture, so what the program said can be read after.
keep_program_logs() {
  local logs="${XDG_STATE_HOME:-}/Kerbo Systems/Pixalto Velmora/Logs"
  [ -n "${XDG_STATE_HOME:-}" ] && [ -d "$logs" ] || return 0
  rm -rf "$1" && cp -r "$logs" "$1" 2>/dev/null || true
  echo "the program's logs are kept in $1" >&2
}

# The processor time a process has used, in ticks (0 once it is gone).
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null || echo 0; }
# Waits (at most a minute) until the editor uses under a tenth of a
# processor over a second: its thumbnails and first pictures are made, and
# a play starts from rest.
wait_idle() {
  local hz before after
  hz=$(getconf CLK_TCK)
  for _ in $(seq 1 60); do
    before=$(ticks "$1")
    sleep 1
    after=$(ticks "$1")
    [ $((after - before)) -lt $((hz / 10)) ] && return 0
  done
  return 1
}
