#!/usr/bin/env bash
# A picture named on the command line by a path relative to the folder the
# editor was started in: saved with Ctrl+S into another folder, the project
# names the picture by its whole path, and the editor started from yet
# another folder opens it without a missing file.
#   relative-path-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg jq
on_private_display "$@"

shot_prefix=relative-path
source "$(dirname "$0")/recovery-session.sh"

mkdir -p "$work/start/seeds" "$work/elsewhere"
ffmpeg -loglevel error -f lavfi -i "color=c=orange:size=320x180" -frames:v 1 "$work/start/seeds/seed.png"
picture=$(cd "$work/start" && pwd -P)/seeds/seed.png
project=$work/elsewhere/seeded.vmpx

(cd "$work/start" && exec "$bin/velmora-editor" seeds/seed.png >>"$work/editor.log" 2>&1) &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
wait_started || fail "the start with the picture did not finish"
shot imported
focus "$editor_window"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window '^Save As$') || fail "Ctrl+S showed no save dialog"
type_into_dialog "$dialog" "$project"
for _ in $(seq 1 300); do
  [ -s "$project" ] && break
  sleep 0.1
done
[ -s "$project" ] || fail "the project was not saved"
jq -r '[.mediabin[] | (.src // .path)] | .[]' "$project" >"$work/names.txt"
cp "$work/names.txt" "$artifacts/relative-path-names.txt"
[ "$(cat "$work/names.txt")" = "$picture" ] ||
  fail "the saved project names the picture as '$(tr '\n' ' ' <"$work/names.txt")', not $picture"
kill -TERM "$editor_pid"
wait_end "$editor_pid" 600 || fail "SIGTERM did not end the editor"
wait "$editor_pid" || fail "the editor ended with an error"
editor_pid=

# Opened from another folder, the picture is found: the bin's item decodes
# and the project is not modified by a missing file.
(cd / && exec "$bin/velmora-editor" "$project" >>"$work/editor.log" 2>&1) &
editor_pid=$!
editor_window=$(wait_window '^seeded.vmpx - Velmora$') || fail "the saved project did not open"
shot reopened
xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1 && fail "the reopened project asked about its media"
kill -TERM "$editor_pid"
wait_end "$editor_pid" 600 || fail "SIGTERM did not end the reopened editor"
wait "$editor_pid" || fail "the reopened editor ended with an error"
editor_pid=
echo "relative path desktop run passed"
