#!/usr/bin/env bash
# The real editor started with a damaged text style in the user's own style
# folder and a damaged content-pack manifest: both nest 70 and more levels
# deep. The editor leaves them out, says which in its log, shows its window
# and goes on to a normal exit.
#   damaged-presets-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg
on_private_display "$@"

work=$(mktemp -d)
editor_pid=
cleanup() {
  # Ended at once: an end request would write the recovery copy into the
  # folders being removed.
  [ -n "$editor_pid" ] && signal_own KILL "$editor_pid" && wait "$editor_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
use_private_folders
mkdir -p "$artifacts"

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 \
    "$artifacts/damaged-presets-failure.png" || true
  exit 1
}

vendor="$XDG_DATA_HOME/Kerbo Systems/Pixalto Velmora"
style="$vendor/DefaultContents/TextStyle/Custom/deep.json"
manifest="$vendor/OnlineContents/Deep/manifest.json"
mkdir -p "$(dirname "$style")" "$(dirname "$manifest")"
# 147 bytes: {"a": then 70 "[" and 70 "]", "}" and a newline.
printf '{"a":%s%s}\n' "$(printf '[%.0s' $(seq 70))" "$(printf ']%.0s' $(seq 70))" >"$style"
[ "$(stat -c %s "$style")" = 147 ] || fail "the style fixture is not 147 bytes"
printf '%s' "$(printf '[%.0s' $(seq 5000))" >"$manifest"

VELMORA_TRACE=1 "$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
window=
for _ in $(seq 1 600); do
  kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended at start-up"
  window=$(xdotool search --onlyvisible --name ' - Velmora$' 2>/dev/null | head -n 1 || true)
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "the main window did not appear"
# Its start finished and it answers a second start: it runs on after that.
wait_started || fail "the editor did not finish its start"
kill -0 "$editor_pid" 2>/dev/null || fail "the editor ended after its window showed"
ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 \
  "$artifacts/damaged-presets-started.png" || true

grep -F "$style" "$work/editor.log" | grep -q "nested too deeply" || fail "the skipped style is not named in the log"
grep -F "$manifest" "$work/editor.log" | grep -q "nested too deeply" || fail "the skipped manifest is not named in the log"
# Nothing was changed or removed: the user's file is theirs to look at.
[ "$(stat -c %s "$style")" = 147 ] || fail "the damaged style was changed"

xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"
xdotool key --clearmodifiers ctrl+w
for _ in $(seq 1 600); do
  kill -0 "$editor_pid" 2>/dev/null || break
  sleep 0.1
done
wait "$editor_pid" || fail "the editor ended with an error"
editor_pid=
echo "damaged presets run passed"
