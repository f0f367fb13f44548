# Shared by the desktop runs of how the editor ends and what the next start
# offers (sourced after desktop-session.sh, with bin, artifacts and a
# screenshot prefix set).

work=$(mktemp -d)
editor_pid=
cleanup() {
  [ -n "$editor_pid" ] && kill -9 "$editor_pid" 2>/dev/null || true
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
