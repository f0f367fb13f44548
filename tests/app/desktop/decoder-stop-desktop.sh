#!/usr/bin/env bash
# An editor stopped while its picture decoder helper works on a camera raw
# photo, on a private X display: Ctrl+C (SIGINT to the editor's process
# group), a logout (SIGTERM to the group) and kill -9 of the editor.  None
# of them is the photo's fault: it is never quarantined, no helper outlives
# the editor, and the next start imports the photo with its developed
# thumbnail (its red left half and blue right half).
#   decoder-stop-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg python3 setsid
on_private_display "$@"

work=$(mktemp -d)
editor_pid=
stop_editor() {
  [ -n "$editor_pid" ] || return 0
  kill -KILL "$editor_pid" 2>/dev/null || true
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=
}
cleanup() {
  stop_editor
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/media"
photo=$work/media/photo.dng

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  shot failure
  exit 1
}
shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$artifacts/decoder-stop-$1.png" ||
    true
}

# The helpers of this run (by their home folder), each "pid pgid".
helpers() {
  local p
  for p in $(pgrep -f "velmora-picture-decoder" 2>/dev/null || true); do
    if tr '\0' '\n' <"/proc/$p/environ" 2>/dev/null | grep -qx "HOME=$HOME"; then
      [ "$(awk '{print $3}' "/proc/$p/stat" 2>/dev/null)" = Z ] || echo "$p $(ps -o pgid= -p "$p" | tr -d ' ')"
    fi
  done
}

quarantined() {
  grep -rqF "photo.dng" "$XDG_CONFIG_HOME" 2>/dev/null
}

# Starts the editor in a process group of its own, as a shell does, and
# imports the photo with Ctrl+M.
start_and_import() {
  setsid "$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  # The copy an end by a signal kept is offered first: declined.
  local question
  for _ in $(seq 1 600); do
    xdotool search --onlyvisible --name ' - Velmora$' >/dev/null 2>&1 && break
    question=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1 || true)
    [ -n "$question" ] && answer_no "$question"
    sleep 0.1
  done
  editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear ($1)"
  focus "$editor_window"
  wait_settled "$editor_window" || fail "the main window never settled ($1)"
  xdotool key --clearmodifiers ctrl+m
  dialog=$(wait_window '^Add Media Files$') || fail "Ctrl+M showed no import dialog ($1)"
  type_into_dialog "$dialog" "$photo"
}

# A large photo, so that its decode lasts.
"$bin/velmora-test-dngwriter" "$photo" 6000 4000 || fail "could not write the raw photo"

for stop in INT TERM KILL; do
  start_and_import "$stop"
  busy=
  for _ in $(seq 1 600); do
    busy=$(helpers | head -n 1)
    [ -n "$busy" ] && break
    sleep 0.05
  done
  [ -n "$busy" ] || fail "no decoder helper started for the photo ($stop)"
  read -r helper helper_group <<<"$busy"
  [ "$helper_group" != "$editor_pid" ] || fail "the helper shares the editor's process group"
  if [ "$stop" = KILL ]; then
    kill -KILL "$editor_pid"
  else
    # The editor asks nothing: the unsaved import goes to the recovery
    # copy, which the next start offers.
    kill "-$stop" -- "-$editor_pid"
  fi
  wait_exit "$editor_pid" || fail "the editor did not end after SIG$stop"
  wait "$editor_pid" 2>/dev/null || true
  editor_pid=
  for _ in $(seq 1 300); do
    [ -z "$(helpers)" ] && break
    sleep 0.1
  done
  [ -z "$(helpers)" ] || fail "a decoder helper outlived the editor (SIG$stop)"
  ! quarantined || fail "SIG$stop while decoding quarantined the photo"
  echo "SIG$stop while decoding: the photo is not quarantined, no helper is left"
done

# --- The next start imports the photo -------------------------------------------
start_and_import "after"
bin_area="150 95 330 200"
developed=
for _ in $(seq 1 300); do
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 -f rawvideo -pix_fmt rgb24 \
    "$work/bin.raw"
  # shellcheck disable=SC2086
  read -r red blue < <(python3 - "$work/bin.raw" $bin_area <<'EOF'
import sys
path, x0, y0, x1, y1 = sys.argv[1], *(int(v) for v in sys.argv[2:6])
data = open(path, "rb").read()
red = blue = 0
for y in range(y0, y1 + 1):
    for x in range(x0, x1 + 1):
        i = (y * 1600 + x) * 3
        r, g, b = data[i], data[i + 1], data[i + 2]
        red += r > g + 40 and r > b + 40
        blue += b > r + 40 and b > g + 20
print(red, blue)
EOF
)
  if [ "$red" -gt 300 ] && [ "$blue" -gt 300 ]; then
    developed=1
    break
  fi
  sleep 0.2
done
shot after
[ -n "$developed" ] || fail "the next start shows no developed thumbnail of the photo ($red red, $blue blue pixels)"
! quarantined || fail "the photo was quarantined at the next start"
stop_editor
echo "decoder stop run passed"
