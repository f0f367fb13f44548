#!/usr/bin/env bash
# A phone's roll handed to a running editor on a private X display: 150
# photos of 12 megapixels (100 HEIC, 50 JPEG) named on a second start's
# command line.  They are in My Media as the checks run on the workers, a
# progress line shows, and the window answers the window manager's ping
# within a second all along (a sanitizer's tree: at all).  Then a mixed
# import with damaged files: the good ones are taken, and one box lists the
# refused ones once their checks have ended.  Last, a folder of 5,000 small
# pictures handed over at once.
#   import-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server, the input tools or an HEVC
# encoder are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

source "$here/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg python3
on_private_display "$@"

begin_run
use_private_folders
export VELMORA_TRACE=1
mkdir -p "$artifacts" "$work/roll" "$work/mixed"
ping_pid=
fail() {
  [ -n "$ping_pid" ] && kill "$ping_pid" 2>/dev/null
  fail_with_screen "$artifacts/import-failure.png" "$@"
}

# --- The photos: one of each kind at 4032 x 3024, copied under a roll's names --
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=s=4032x3024" -frames:v 1 "$work/photo.png"
"$bin/velmora-test-photoproject" heic "$work/photo.heic" "$work/photo.png" ||
  { echo "skipped: libheif has no HEVC encoder"; exit 77; }
ffmpeg -loglevel error -y -i "$work/photo.png" -q:v 3 "$work/photo.jpg"
roll=()
for i in $(seq -w 1 150); do
  if [ "$i" -le 100 ]; then kind=heic; else kind=jpg; fi
  cp "$work/photo.$kind" "$work/roll/IMG_0$i.$kind"
  roll+=("$work/roll/IMG_0$i.$kind")
done

# --- A running editor, pinged while the roll is handed over -------------------
"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
wait_started || fail "the editor did not finish its start"
# A second in the normal tree; a sanitizer's tree, several times slower,
# is held only to answering at all.
longest_ping=1000
sanitized_tree && longest_ping=30000
"$bin/velmora-test-wmping" "$editor_window" "$work/stop-ping" "$longest_ping" >"$work/ping.log" 2>&1 &
ping_pid=$!

started=$(date +%s.%N)
timeout 60 "$bin/velmora-editor" "${roll[@]}" >>"$work/hand-over.log" 2>&1 || fail "the roll was not handed over"
handed=$(date +%s.%N)
progress_seen=
for _ in $(seq 1 1200); do
  grep -q "media import: .* files checked and taken" "$work/editor.log" && break
  if [ -z "$progress_seen" ] && xdotool search --onlyvisible --name '^Import Media$' >/dev/null 2>&1; then
    progress_seen=1
  fi
  sleep 0.1
done
ended=$(date +%s.%N)
grep -q "media import: 150 of 150 files checked and taken" "$work/editor.log" ||
  fail "the roll's import did not end with every photo taken"
[ -n "$progress_seen" ] || fail "no progress line showed while the roll was checked"
echo "roll: handed over in $(python3 -c "print(round($handed - $started, 1))") s," \
  "checked in $(python3 -c "print(round($ended - $started, 1))") s"

# --- A mixed import: two photos among noise named as a JPEG, an HEIC, an MP4 --
cp "$work/photo.jpg" "$work/mixed/good one.jpg"
cp "$work/photo.heic" "$work/mixed/good two.heic"
for name in noise.jpg noise.heic noise.mp4; do
  head -c 65536 /dev/urandom >"$work/mixed/$name"
done
mixed=("$work/mixed/good one.jpg" "$work/mixed/noise.jpg" "$work/mixed/noise.mp4" "$work/mixed/good two.heic"
       "$work/mixed/noise.heic")
timeout 60 "$bin/velmora-editor" "${mixed[@]}" >>"$work/hand-over.log" 2>&1 || fail "the mixed files were not handed over"
box=$(wait_window '^Velmora$' 600) || fail "no box listed the refused files"
# The box comes once, after the last check.
grep -q "media import: 2 of 5 files checked and taken" "$work/editor.log" ||
  fail "the box showed before the mixed import's checks had ended"
for name in noise.jpg noise.heic noise.mp4; do
  grep -q "media import: .*/$name refused: " "$work/editor.log" || fail "$name was not refused with its reason"
done
save_screen "$artifacts/import-refused.png"
focus "$box"
xdotool key Return
wait_no_window '^Velmora$' || fail "the refusal box stayed open"
# A start with nothing to ask is answered once the window has handled what
# came before it: a second box would be up by then.
wait_started || fail "the editor did not answer a start after the box"
xdotool search --onlyvisible --name '^Velmora$' >/dev/null 2>&1 && fail "a second refusal box came"

# --- A folder of 5,000 pictures on one command line: more than one message of
# the hand-over carries, so it goes in parts, and every file reaches My Media --
mkdir -p "$work/folder"
ffmpeg -loglevel error -y -f lavfi -i "testsrc2=s=64x36" -frames:v 1 "$work/small.png"
folder=()
for i in $(seq -w 1 5000); do
  cp "$work/small.png" "$work/folder/P$i.png"
  folder+=("$work/folder/P$i.png")
done
timeout 120 "$bin/velmora-editor" "${folder[@]}" >>"$work/hand-over.log" 2>&1 || fail "the 5,000 files were not handed over"
grep -q "handed over to the running editor, carried out" "$work/hand-over.log" ||
  fail "the second start did not say the 5,000 files were carried out"
for _ in $(seq 1 1200); do
  grep -q "media import: 5000 of 5000 files checked and taken" "$work/editor.log" && break
  sleep 0.1
done
grep -q "media import: 5000 of 5000 files checked and taken" "$work/editor.log" ||
  fail "the 5,000 files did not all reach My Media"
grep -q "refused a hand-over" "$work/editor.log" && fail "the running editor refused a part of the hand-over"

touch "$work/stop-ping"
wait "$ping_pid" || { ping_pid=; cat "$work/ping.log" >&2; fail "the window did not answer its ping within $longest_ping ms"; }
ping_pid=
echo "ping: $(tail -n 1 "$work/ping.log")"
echo "ok"
