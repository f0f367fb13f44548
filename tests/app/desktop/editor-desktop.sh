#!/usr/bin/env bash
# The editor as a user drives it, on a private X display: import a clip and
# a picture with Ctrl+M, drop the clip onto the timeline from a file
# manager's drag, save with Ctrl+S, quit with Ctrl+W, start again and open
# the project with Ctrl+O, play it with Space; then close the window from
# the File menu and look at what is left.
#   editor-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool jq ffmpeg
on_private_display "$@"

work=$(mktemp -d)
editor_pid=
source_pid=
cleanup() {
  signal_own TERM $source_pid $editor_pid
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/media" "$work/projects"

fail() {
  echo "FAILED: $*" >&2
  [ -f "$work/editor.log" ] && tail -n 40 "$work/editor.log" >&2
  shot "failure"
  [ -n "${project:-}" ] && [ -f "$project" ] && cp "$project" "$artifacts/desktop-failure.vmpx"
  exit 1
}

shot() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 "$artifacts/desktop-$1.png" ||
    true
}

wait_file() {
  for _ in $(seq 1 600); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

start_editor() {
  "$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
  editor_pid=$!
  editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
  focus "$editor_window"
}

clip=$work/media/clip.mp4
picture=$work/media/picture.png
ffmpeg -loglevel error -f lavfi -i testsrc2=size=320x180:rate=30:duration=3 -f lavfi \
  -i sine=frequency=440:duration=3 -pix_fmt yuv420p -shortest "$clip"
ffmpeg -loglevel error -f lavfi -i testsrc=size=320x240 -frames:v 1 "$picture"
project="$work/projects/desktop run.vmpx"

# --- First run: import, drop, save, quit ------------------------------------
start_editor
import_media "\"$clip\" \"$picture\""

# The timeline's first track near its start: the edit area runs across the
# window above the timeline's scroll bar; right of the track headers, below
# the player and timeline toolbars and the ruler.
eval "$(xdotool getwindowgeometry --shell "$editor_window")"
target_x=$((X + 105 + 60))
target_y=$((Y + HEIGHT - 17 - 343 + 50 + 38 + 46 + 60))

"$bin/velmora-test-dragsource" "$clip" >>"$work/drag.log" 2>&1 &
source_pid=$!
source_window=$(wait_window '^velmora-drag-source$') || fail "the drag source did not appear"
xdotool mousemove --sync 80 60
xdotool mousedown 1
for step in 1 2 3 4 5 6 7 8 9 10; do
  xdotool mousemove --sync $((80 + (target_x - 80) * step / 10)) $((60 + (target_y - 60) * step / 10))
  sleep 0.05
done
xdotool mousemove --sync $((target_x + 4)) $((target_y + 2))
# Released once the timeline has said it takes the clip; each small move
# asks it again.
for nudge in $(seq 1 150); do
  grep -q "target accepts" "$work/drag.log" && break
  xdotool mousemove --sync $((target_x + 4 + nudge % 2)) $((target_y + 2))
  sleep 0.1
done
echo "drag over the track: $(grep -c 'target accepts' "$work/drag.log") acceptance, after $nudge looks"
xdotool mouseup 1
wait_exit "$source_pid" || fail "the drag did not end"
source_pid=
grep -q "drop accepted" "$work/drag.log" || fail "the timeline refused the dropped clip"
wait_no_window '^velmora-drag-source$' || true
# The clip is smaller than the project: once it is placed the editor asks
# whether the project should take the media's size. Keep the project's.
question=$(wait_window '^Velmora$' 200 || true)
if [ -n "$question" ]; then
  focus "$question"
  xdotool key Escape
  wait_no_window '^Velmora$' || fail "the match question stayed open"
fi
shot "after-drop"

focus "$editor_window"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window '^Save As$') || fail "Ctrl+S showed no save dialog"
type_into_dialog "$dialog" "$project"
wait_file "$project" || fail "the project was not saved"
wait_window '^desktop run.vmpx - Velmora$' >/dev/null || fail "the title does not name the saved project"

focus "$editor_window"
xdotool key --clearmodifiers ctrl+w
wait_exit "$editor_pid" || fail "Ctrl+W did not end the editor"
wait "$editor_pid" || fail "the editor ended with an error"
editor_pid=

# --- The saved project -------------------------------------------------------
jq -e '.mediabin | length == 2' "$project" >/dev/null || fail "the bin does not hold the two media"
jq -e --arg clip "$clip" '[.mediabin[] | (.src // .path)] | index($clip) != null' "$project" >/dev/null ||
  fail "the clip is not in the bin"
jq -e --arg clip "$clip" \
  '[.timeline.tracks[]? | .telements[]? | select(((.src // .path // .file // "") | tostring) == $clip
     or ((tostring) | contains($clip)))] | length >= 1' "$project" >/dev/null ||
  fail "the clip is on no track"

# --- Second run: open the project, then close the window --------------------
start_editor
xdotool key --clearmodifiers ctrl+o
dialog=$(wait_window '^Open$') || fail "Ctrl+O showed no open dialog"
type_into_dialog "$dialog" "$project"
wait_window '^desktop run.vmpx - Velmora$' >/dev/null || fail "the reopened project is not named in the title"
wait_settled "$editor_window" || fail "the reopened project never settled"
shot "after-reopen"

# Space plays the timeline: the canvas shows the clip's moving frames.
grab_canvas() {
  ffmpeg -loglevel error -y -f x11grab -video_size 1600x1000 -i "$DISPLAY" -frames:v 1 \
    -vf crop=1000:560:500:40 -f rawvideo -pix_fmt rgb24 "$1"
}
focus "$editor_window"
# From the start of the timeline (Page Up), so that the clip comes up soon.
xdotool key Prior
wait_settled "$editor_window" || fail "the window never settled at the start of the timeline"
grab_canvas "$work/still.raw"
xdotool key space
played=
for _ in $(seq 1 100); do
  grab_canvas "$work/now.raw"
  if ! cmp -s "$work/still.raw" "$work/now.raw"; then
    played=1
    break
  fi
  sleep 0.1
done
[ -n "$played" ] || fail "Space did not play the timeline"
shot "playing"

# Closed from the menu: File, then its last entry, Exit.
focus "$editor_window"
before=$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)
xdotool key --clearmodifiers alt+f
for _ in $(seq 1 100); do
  [ "$(xdotool search --onlyvisible --name '' 2>/dev/null | wc -l)" -gt "$before" ] && break
  sleep 0.1
done
xdotool key Up Return
wait_exit "$editor_pid" || fail "the editor did not end when its window closed"
wait "$editor_pid" || fail "the editor ended with an error"
editor_pid=

# Only settings files are left: no lock or temporary file.
settings="$XDG_CONFIG_HOME/Kerbo Systems"
[ -f "$settings/Pixalto Velmora.ini" ] || fail "the settings were not written"
for f in "$settings"/* "$settings"/.[!.]*; do
  [ -e "$f" ] || continue
  case "$f" in
    *.ini) ;;
    *) fail "left behind: $f" ;;
  esac
done
grep -q '^ExitUnexpected=dword:0$' "$settings/Pixalto Velmora.ini" || fail "the exit was not marked normal"
grep -q '^AutoSaveFile=sz:$' "$settings/Pixalto Velmora.ini" || fail "an auto-save file is still named"
echo "desktop run passed"
