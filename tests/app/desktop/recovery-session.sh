# Shared by the desktop runs of how the editor ends and what the next start
# offers (sourced after desktop-session.sh, with bin, artifacts and a
# screenshot prefix set).

work=$(mktemp -d)
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && signal_own KILL "$editor_pid" || true
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/media" "$work/projects"
settings="$XDG_CONFIG_HOME/Kerbo Systems/Pixalto Velmora.ini"

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  [ -f "$settings" ] && grep -E '^(ExitUnexpected|AutoSaveFile|AutoSaveFolder)=' "$settings" >&2
  shot "failure"
  keep_program_logs "$artifacts/$shot_prefix-failure-logs"
  exit 1
}

shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 \
    "$artifacts/$shot_prefix-$1.png" || true
}

# Polls for up to the given number of tenths of a second until the process
# has ended.
wait_end() {
  for _ in $(seq 1 "$2"); do
    kill -0 "$1" 2>/dev/null || return 0
    sleep 0.1
  done
  return 1
}

# One value of the editor's settings, as stored.
setting() {
  sed -n "s/^$1=//p" "$settings"
}

# Starts the editor without a display on the files given and waits until
# the start has marked the run and the deferred start has imported them.
start_offscreen_with() {
  QT_QPA_PLATFORM=offscreen "$bin/velmora-editor" "$@" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  for _ in $(seq 1 300); do
    [ -f "$settings" ] && [ "$(setting ExitUnexpected)" = "dword:1" ] && break
    sleep 0.1
  done
  wait_started || fail "the editor without a display did not finish its start"
}

# Sends the signal to the editor and notes when.
signal_editor() {
  bound_ends_before=$(grep -c "in time; ended" "$work/editor.log" 2>/dev/null || true)
  signalled_at=$(date +%s.%N)
  kill -"$1" "$editor_pid"
}

# The editor has ended within five seconds of the signal (the bound it
# keeps whatever it is doing), with status 0 and by its own end, not by the
# deadline of the request.  The seconds it took are in end_seconds.  A
# second argument "bound" lets the deadline end it; ended_by says which.
ended_within_bound() {
  local waited=0
  while kill -0 "$editor_pid" 2>/dev/null; do
    waited=$(python3 -c "import sys; print(float(sys.argv[1]) - float(sys.argv[2]))" "$(date +%s.%N)" "$signalled_at")
    python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) < 6 else 1)" "$waited" || break
    sleep 0.05
  done
  end_seconds=$(python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) - float(sys.argv[2])))" "$(date +%s.%N)" "$signalled_at")
  kill -0 "$editor_pid" 2>/dev/null && fail "the editor still ran ${end_seconds} s after the signal ($1)"
  local status=0
  wait "$editor_pid" || status=$?
  editor_pid=
  [ "$status" -eq 0 ] || fail "the editor ended with status $status ($1)"
  python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= 5 else 1)" "$end_seconds" ||
    fail "the editor took ${end_seconds} s to end ($1)"
  ended_by=itself
  [ "$(grep -c "in time; ended" "$work/editor.log" 2>/dev/null || true)" = "$bound_ends_before" ] || ended_by=bound
  [ "$ended_by" = itself ] || [ "${2:-}" = bound ] || fail "the end request's deadline ended the editor ($1)"
}

# Whether the recovery copy the settings name holds the clip.
named_copy_holds() {
  local folder name
  folder=$(setting AutoSaveFolder | sed 's/^sz://')
  name=$(setting AutoSaveFile | sed 's/^sz://')
  [ -n "$name" ] && [ -s "$folder/$name" ] &&
    jq -e --arg clip "$1" '[.mediabin[] | (.src // .path)] | index($clip) != null' "$folder/$name" >/dev/null 2>&1
}
