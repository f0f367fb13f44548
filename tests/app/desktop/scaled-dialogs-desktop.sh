#!/usr/bin/env bash
# The editor's file dialogs on a desktop of 200 % (Xft.dpi 192, what a 4K
# desktop sets), on a private X display: Add Media Files and Save As open at
# twice their 96-DPI size, as their text is, so that long names that differ
# only in their middle are shown whole; several names typed in quotes all
# come into the bin, one that the type filter hides too; Add Media Files
# opens again in the folder of the last import; the dialogs and the name
# field's completer are drawn in the program's dark colours; the main window
# stays within the screen.
#   scaled-dialogs-desktop.sh <folder of velmora-editor> <screenshot folder>
# Exits 77 (skipped) when the display server or the input tools are missing.
set -euo pipefail

bin=$1
artifacts=$2
here=$(cd "$(dirname "$0")" && pwd)

display_size=2560x1440
source "$here/desktop-session.sh"
need_tools Xvfb xdotool xprop openbox ffmpeg python3 jq
on_private_display "$@"

work=$(mktemp -d)
pids=()
cleanup() {
  # Ended at once: the run leaves nothing to save.
  [ ${#pids[@]} -eq 0 ] || signal_own KILL "${pids[@]}"
  [ ${#pids[@]} -eq 0 ] || wait "${pids[@]}" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

use_private_folders
mkdir -p "$artifacts" "$work/media"

shot() { save_screen "$artifacts/scaled-dialogs-$1.png"; }
fail() {
  echo "FAILED: $*" >&2
  shot failure
  tail -n 40 "$work/editor.log" >&2 || true
  exit 1
}

# What a desktop at 200 % puts in the server's resources. A client stays
# connected meanwhile: the server forgets them when its last one leaves.
xprop -root -spy _XKB_RULES_NAMES >/dev/null 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  xprop -root _XKB_RULES_NAMES >/dev/null 2>&1 && break
  sleep 0.1
done
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192')"
xprop -root RESOURCE_MANAGER | grep -q 192 || fail "the server did not take Xft.dpi"

openbox --sm-disable >"$work/wm.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
  sleep 0.1
done

# Names of one length that differ only in their middle letter: cut short
# in the middle, as a too narrow column does, they read alike.
names=(c1080_holiday_by_the_sea_1_summer_morning_30s c1080_holiday_by_the_sea_2_summer_morning_30s
  c1080_holiday_by_the_sea_3_summer_morning_30s)
for name in "${names[@]}"; do
  ffmpeg -loglevel error -f lavfi -i color=c=0x20d040:size=64x64 -frames:v 1 "$work/media/$name.png"
done
ffmpeg -loglevel error -f lavfi -i testsrc=size=320x180 -frames:v 1 "$work/media/photo.webp"

# The file rows of a dialog at BOX ("x0 y0 x1 y1"): the lines of light
# text in its list, below its header's darker text. Fails unless there are as
# many as files and each shows a name of its own.
names_shown_whole() {
  local what=$1 x0 y0 x1 y1 rows
  read -r x0 y0 x1 y1 <<<"$2"
  grab_screen "$work/$what.raw"
  # The list lies right of the places, between the path's row and the name field.
  rows=$(pixels lines "$work/$what.raw" $((x0 + (x1 - x0) / 4)) $((y0 + 75)) \
    $((x0 + (x1 - x0) * 3 / 5)) $((y1 - 200)))
  echo "$what: text lines in the list:"
  echo "$rows"
  python3 - "$work/$what.raw" "${#names[@]}" $((x0 + (x1 - x0) / 4)) $((x0 + (x1 - x0) * 3 / 5)) <<EOF || fail "$what: the names are not shown whole"
import os, sys
width, height = (int(v) for v in os.environ["VELMORA_GRAB_SIZE"].split("x"))
data = open(sys.argv[1], "rb").read()
count, left, right = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
rows = [tuple(int(v) for v in line.split()) for line in """$rows""".strip().splitlines()]
# The first lines are the files, in the order of their names.
files = rows[:count]
if len(rows) < count:
    sys.exit("%d text lines in the list, not %d names" % (len(rows), count))
def strip(row):
    y0, y1 = row[0], row[1]
    return [bytes(data[(y * width + left) * 3:(y * width + right) * 3]) for y in range(y0, y1 + 1)]
strips = [strip(r) for r in files]
for i in range(count):
    for j in range(i + 1, count):
        if strips[i] == strips[j]:
            sys.exit("rows %d and %d read alike" % (i + 1, j + 1))
EOF
  echo "$what: ${#names[@]} names, each its own"
}

# Fails unless the dialog WINDOW has twice the 96-DPI size (800 x 500)
# within the screen, and its ground is the program's dark one.
scaled_and_dark() {
  local what=$1 X Y WIDTH HEIGHT SCREEN WINDOW
  eval "$(xdotool getwindowgeometry --shell "$2")"
  echo "$what at 192 DPI: ${WIDTH}x$HEIGHT"
  [ "$WIDTH" -ge 1600 ] && [ "$HEIGHT" -ge 1000 ] || fail "$what is ${WIDTH}x$HEIGHT at 192 DPI, not 1600x1000"
  grab_screen "$work/$what-ground.raw"
  # The ground left of the name field's label, below the places.
  read -r r g b < <(pixels at "$work/$what-ground.raw" $((X + 6)) $((Y + HEIGHT - 6)))
  echo "$what: its ground is $r $g $b"
  [ "$r" -lt 90 ] && [ "$g" -lt 90 ] && [ "$b" -lt 90 ] || fail "$what is drawn light ($r $g $b)"
}

"$bin/velmora-editor" >>"$work/editor.log" 2>&1 &
pids+=($!)
editor_window=$(wait_window ' - Velmora$') || fail "the main window did not appear"
focus "$editor_window"
wait_settled "$editor_window" || fail "the main window never settled"
# The main window within the screen: at 200 % its least size is bounded by
# the screen, not twice its 96-DPI least size (2048 x 1536).
eval "$(xdotool getwindowgeometry --shell "$editor_window")"
echo "main window at 192 DPI: ${WIDTH}x$HEIGHT at $X,$Y"
[ "$WIDTH" -le 2560 ] && [ "$HEIGHT" -le 1440 ] || fail "the main window is ${WIDTH}x$HEIGHT on a 2560x1440 screen"
# The pointer out of the way of the lists of text.
xdotool mousemove 2550 1430

# --- Add Media Files ---------------------------------------------------------
xdotool key --clearmodifiers ctrl+m
dialog=$(wait_window '^Add Media Files$') || fail "Ctrl+M showed no import dialog"
wait_settled "$dialog" || fail "Add Media Files never settled"
scaled_and_dark "Add Media Files" "$dialog"
# Into the folder of the pictures.
changes_and_settles "$dialog" type_into_dialog "$dialog" "$work/media/" || fail "the dialog did not go into the folder"
shot add-media
eval "$(xdotool getwindowgeometry --shell "$dialog")"
names_shown_whole add-media "$X $Y $((X + WIDTH - 1)) $((Y + HEIGHT - 1))"

# The name field's completer: a list of its own under the field, in the
# dark colours too.
# The list the folder's name opened closes first.
changes_and_settles screen xdotool key Escape || fail "Escape did not close the folder's list"
grab_screen "$work/no-completer.raw"
changes_and_settles screen xdotool type --delay 15 "c1080_holiday" || fail "the typed name showed nothing"
# The list opens under the field, left in the dialog's lower part: its
# first row's ground beside the name, right of the file icon.  It opens
# once the folder's names have been read, which on a loaded machine may
# be well after the typed name is drawn: looked at until it has opened.
# 0: open and dark; 1: open and light; 2: not open.
completer_drawn() {
python3 - "$work/completer.raw" "$X" $((Y + HEIGHT)) $((X + WIDTH)) "$work/no-completer.raw" <<'EOF'
import os, sys
width, height = (int(v) for v in os.environ["VELMORA_GRAB_SIZE"].split("x"))
data = open(sys.argv[1], "rb").read()
x0, y_end, x1 = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
# The pixels that changed in a band below the dialog's foot, where the list
# hangs out of it: most are light when the list is white.
# A dark list over a dark window changes little but its text and icons, so
# the light pixels are counted against the whole band the list spans.
before = open(sys.argv[5], "rb").read()
light = changed = 0
left, right = width, -1
for y in range(y_end + 10, min(y_end + 60, height)):
    for x in range(x0, min(x1, width)):
        i = (y * width + x) * 3
        if max(abs(p - q) for p, q in zip(data[i:i + 3], before[i:i + 3])) > 24:
            changed += 1
            left, right = min(left, x), max(right, x)
            if min(data[i:i + 3]) > 200:
                light += 1
area = max(0, right + 1 - left) * (min(y_end + 60, height) - (y_end + 10))
print("below the dialog: %d pixels changed, %d light, in a band of %d" % (changed, light, area))
if changed < 2000:
    sys.exit(2)
sys.exit(1 if light * 2 > area else 0)
EOF
}
opened=
for _ in $(seq 1 120); do
  grab_screen "$work/completer.raw"
  status=0
  completer_drawn || status=$?
  [ "$status" -eq 2 ] || { opened=$status; break; }
  sleep 0.25
done
shot completer
[ -n "$opened" ] || fail "the completer's list did not open"
[ "$opened" -eq 0 ] || fail "the completer's list is drawn light"
changes_and_settles screen xdotool key Escape || fail "Escape did not close the completer's list"
# Two names typed in quotes into the bin: one of the pictures and a WebP
# photo, which the type filter does not list but the bin takes.
type_into_dialog "$dialog" "\"${names[0]}.png\" \"photo.webp\""
wait_no_window '^Add Media Files$' || fail "the import dialog stayed open"
wait_settled "$editor_window" || fail "the main window never settled after the import"

# --- Add Media Files again: it opens in the folder of the last import ----------
focus "$editor_window"
xdotool key --clearmodifiers ctrl+m
dialog=$(wait_window '^Add Media Files$') || fail "Ctrl+M showed no import dialog the second time"
wait_settled "$dialog" || fail "Add Media Files never settled the second time"
shot add-media-again
eval "$(xdotool getwindowgeometry --shell "$dialog")"
names_shown_whole add-media-again "$X $Y $((X + WIDTH - 1)) $((Y + HEIGHT - 1))"
focus "$dialog"
xdotool key Escape
wait_no_window '^Add Media Files$' || fail "Escape did not close Add Media Files"

# --- Save As -------------------------------------------------------------------
focus "$editor_window"
xdotool key --clearmodifiers ctrl+s
dialog=$(wait_window '^Save As$') || fail "Ctrl+S showed no save dialog"
wait_settled "$dialog" || fail "Save As never settled"
scaled_and_dark "Save As" "$dialog"
shot save-as
type_into_dialog "$dialog" "$work/scaled.vmpx"
wait_no_window '^Save As$' || fail "Save As stayed open"
for _ in $(seq 1 100); do
  [ -s "$work/scaled.vmpx" ] && jq -e . "$work/scaled.vmpx" >/dev/null 2>&1 && break
  sleep 0.1
done
for file in "${names[0]}.png" photo.webp; do
  jq -e --arg file "$work/media/$file" '[.mediabin[] | (.src // .path)] | index($file) != null' "$work/scaled.vmpx" \
    >/dev/null || fail "$file, typed with another name, is not in the bin"
done
echo "both typed names are in the bin"

echo "scaled dialogs desktop run passed"
