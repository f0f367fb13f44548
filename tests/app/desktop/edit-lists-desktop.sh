#!/usr/bin/env bash
# Movies whose edit lists a reader cannot follow, handed to the real editor:
# one whose video track has 10,000 one-frame edits is taken within five
# seconds (read as stored, its thumbnail drawn); one whose only edit starts past the
# media's end is refused with its reason in the refusal box and the log,
# instead of becoming a tile that shows nothing.
#   edit-lists-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2

source "$(dirname "$0")/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg jq python3
on_private_display "$@"

shot_prefix=edit-lists
source "$(dirname "$0")/recovery-session.sh"

ffmpeg -loglevel error -f lavfi -i "testsrc2=size=320x240:rate=25:duration=40" -c:v libx264 -g 50 \
  -pix_fmt yuv420p "$work/media/plain.mov"
# The video track's edit list replaced: the movie box follows the media in
# FFmpeg's files, so no chunk offset moves. Movie time scale 1000, the
# track's 12800 (512 a frame).
edit() {
  python3 - "$work/media/plain.mov" "$1" "$2" <<'PY'
import struct, sys
source, target, kind = sys.argv[1:4]
data = open(source, "rb").read()
def boxes(b):
    i, out = 0, []
    while i + 8 <= len(b):
        size, kind_ = struct.unpack(">I4s", b[i:i + 8])
        out.append((kind_, b[i:i + size]))
        i += size
    return out
def box(kind_, payload):
    return struct.pack(">I4s", 8 + len(payload), kind_) + payload
def edits(entries):
    payload = struct.pack(">II", 0, len(entries))
    for duration, media_time in entries:
        payload += struct.pack(">IiI", duration, media_time, 0x10000)
    return box(b"edts", box(b"elst", payload))
if kind == "many":
    entries = [(40, 512 * ((i * 37 + 50) % 1000)) for i in range(10000)]
else:
    entries = [(1000, 512 * 5000)]
out = b""
for kind_, whole in boxes(data):
    if kind_ != b"moov":
        out += whole
        continue
    movie, done = b"", False
    for child_kind, child in boxes(whole[8:]):
        if child_kind != b"trak" or done:
            movie += child
            continue
        track = b""
        for part, bytes_ in boxes(child[8:]):
            if part == b"edts":
                continue
            track += bytes_
            if part == b"tkhd":
                track += edits(entries)
        movie += box(b"trak", track)
        done = True
    out += box(b"moov", movie)
open(target, "wb").write(out)
PY
}
edit "$work/media/many-edits.mov" many
edit "$work/media/past-end.mov" past

"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
editor_pid=$!
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
wait_started || fail "the start did not finish"

# --- 10,000 edits: taken within five seconds -----------------------------------------
started=$(date +%s.%N)
VELMORA_TRACE=1 timeout 120 "$bin/velmora-editor" "$work/media/many-edits.mov" >"$work/hand-over.log" 2>&1 ||
  fail "the hand-over of the file with 10,000 edits failed"
cat "$work/hand-over.log" >>"$work/editor.log"
grep -q "handed over to the running editor, carried out" "$work/hand-over.log" ||
  fail "the running editor did not take the file with 10,000 edits"
# Taken: the window stands still with the item and its thumbnail drawn.
wait_settled "$editor_window" || fail "the window never settled with the file in the bin"
taken=$(python3 -c "import sys; print('%.2f' % (float(sys.argv[1]) - float(sys.argv[2])))" "$(date +%s.%N)" "$started")
shot many-edits
echo "the file with 10,000 edits was taken in $taken s"
# Five seconds is the normal tree's bound; a sanitizer's tree is several
# times slower.
sanitized_tree || python3 -c "import sys; sys.exit(0 if float(sys.argv[1]) <= 5 else 1)" "$taken" ||
  fail "the file with 10,000 edits took $taken s"
wait_logged "an edit list of 10000 entries" || fail "the log does not say the edits were left out"

# --- An edit past the end: refused with its reason ---------------------------------
timeout 120 "$bin/velmora-editor" "$work/media/past-end.mov" >>"$work/editor.log" 2>&1 &
hand_over=$!
box=$(wait_window '^Velmora$' 300) || fail "the file whose edit starts past its end was not refused"
shot past-end
wait_logged "past the end of its media" || fail "the log does not say why the file was refused"
focus "$box"
xdotool key Return
wait "$hand_over" || true

# The taken file is the project's: the copy an end keeps holds it, and not
# the refused one.
signal_editor TERM
ended_within_bound "after the imports"
named_copy_holds "$work/media/many-edits.mov" || fail "the file with 10,000 edits is not in the project"
named_copy_holds "$work/media/past-end.mov" && fail "the refused file is in the project"
echo "edit lists desktop run passed"
