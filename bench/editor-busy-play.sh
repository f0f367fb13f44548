#!/usr/bin/env bash
# The real editor on processors that busy loops share, under a private X
# display, driven by keys as a user drives it; it prints figures beside
# their targets and beside what ffmpeg or libheif manage on the same
# processors.  A bench, run by hand: it asserts nothing.
#   bench/editor-busy-play.sh [build dir (build)] [stage...]
# The stages (all three when none is named):
#   play  two 10-s 4K HEVC 10-bit HLG clips at about 40 Mbit/s on the
#         timeline, the editor on two processors beside a busy loop on each:
#         Home (Page Up), Space, 15 s, Space, three times.  For each play: the time
#         from Space to the first frame that changes the canvas, the play's
#         own line (its clock's start after Space, its timeline's seconds
#         over real seconds, frames shown and left out), and ffmpeg's decode
#         rate of the clip on the same two processors beside the same loops.
#         Targets: begun within 2 s of Space, clock at least 0.95.
#   ping  4K clips and 12-MP HEIC photos in turn, the editor on one busy
#         processor, its window pinged every 100 ms (_NET_WM_PING) through
#         rounds of Play, Pause, Home and End (Page Up and Down) and arrows:
#         the longest answer.
#         Target: every ping within 1 s.
#   open  a project of 50 12-MP HEIC photos opened on one busy processor,
#         several times from the command line and as many from File >
#         Recent Projects in an editor up and at rest: launch (or click) to
#         the first picture on the canvas, and the longest the canvas goes
#         without a picture over the 8 s after it, beside libheif's decode
#         of the first photo on that processor.  Target: within that
#         decode + 2 s, and kept.
# Environment:
#   VELMORA_BENCH_CPUS   two processors, "a,b" (default: the last two this
#                        shell may use); ping and open use the first.  On a
#                        shared machine pick two that others' work leaves
#                        least loaded.
#   VELMORA_BENCH_MEDIA  where the clips and photos are made and kept for
#                        the next run (default /tmp/velmora-busy-play-media,
#                        about 250 MB; remove it when done).
#   VELMORA_BENCH_OPENS  how many times the open stage opens each way (3).
#   VELMORA_BENCH_LOGS   a folder to keep each open's editor log in, each
#                        line behind the seconds since the launch.
# Each wait is bounded; a stage that cannot go on says why and the bench
# goes on with the next one.
set -uo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
shift $(( $# > 0 ? 1 : 0 ))
build=$(cd "$build" && pwd)
bin=$build/bin

if [ -z "${VELMORA_DESKTOP_RUN:-}" ]; then
  export VELMORA_DESKTOP_RUN=1
  exec bash "$top/tests/common/private-display.sh" 1600x1000 bash "$0" "$build" "$@"
fi

stages=("$@")
(( ${#stages[@]} > 0 )) || stages=(play ping open)
source "$top/tests/app/desktop/desktop-session.sh"
need_tools Xvfb xdotool ffmpeg ffprobe python3 taskset heif-enc heif-convert
for program in velmora-editor velmora-test-photoproject velmora-test-wmping; do
  [ -x "$bin/$program" ] || { echo "no $bin/$program: build it first" >&2; exit 2; }
done
# Without its decoder plug-in the editor shows no photo at all.
[ -f "$bin/PlugIns/ID_HEIC.kpl" ] || { echo "no $bin/PlugIns/ID_HEIC.kpl: build velmora_plugins first" >&2; exit 2; }

media=${VELMORA_BENCH_MEDIA:-/tmp/velmora-busy-play-media}
opens=${VELMORA_BENCH_OPENS:-3}
cpus=${VELMORA_BENCH_CPUS:-$(python3 -c 'import os; print(",".join(str(c) for c in sorted(os.sched_getaffinity(0))[-2:]))')}
cpu_a=${cpus%%,*}
mkdir -p "$media"

busy=()
stop_busy() {
  local pid
  for pid in "${busy[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  busy=()
}
# A busy loop on each processor named.
start_busy() {
  local c
  for c in "$@"; do
    taskset -c "$c" bash -c 'while :; do :; done' &
    busy+=($!)
  done
}
ping_pid=
end_bench() {
  [ -n "$ping_pid" ] && kill "$ping_pid" 2>/dev/null
  stop_busy
  end_run
}
begin_traced_run
trap end_bench EXIT

now() { date +%s.%N; }
calc() { python3 -c "print($1)"; }
# verdict SECONDS TARGET DARK: whether a first picture came within its
# target and the canvas then never went without one.
verdict() { python3 -c "print('met' if $1 <= $2 and $3 == 0 else 'not met')"; }
load() { cut -d' ' -f1-3 /proc/loadavg; }
# The canvas pane of the 1600 x 1000 window.
canvas_area="470 62 1590 635"

# ---- fixtures, made once and kept in $media -------------------------------
# A phone's clip: moving gradients under grain that changes every frame, so
# the encoder spends its rate; HEVC Main 10 at about 40 Mbit/s, a key frame
# a second, tagged BT.2020 HLG, with AAC sound.
make_clip() {
  local out=$1 seed=$2
  [ -s "$out" ] && return 0
  ffmpeg -loglevel error -y \
    -f lavfi -i "gradients=s=3840x2160:rate=30:duration=10:speed=0.03:seed=$seed,noise=alls=22:allf=t+u" \
    -f lavfi -i "anoisesrc=d=10:c=pink:a=0.05:r=48000" \
    -vf format=yuv420p10le -c:v libx265 -preset ultrafast -b:v 40M -maxrate 44M -bufsize 80M \
    -x265-params keyint=30:min-keyint=30:log-level=error -tag:v hvc1 \
    -color_primaries bt2020 -colorspace bt2020nc -color_trc arib-std-b67 -color_range tv \
    -c:a aac -b:a 192k -ac 2 -shortest "$out.part.mp4" && mv "$out.part.mp4" "$out"
}
# A 12-MP phone photo, opaque: a gradient under soft grain, 0.5-3 MB through
# libheif's HEVC encoder at a phone's quality.
make_photo() {
  local out=$1 seed=$2
  [ -s "$out" ] && return 0
  ffmpeg -loglevel error -y -f lavfi -i "gradients=s=4000x3000:n=3:seed=$seed,noise=alls=10:allf=u,gblur=sigma=0.7" \
    -frames:v 1 -pix_fmt rgb24 "$out.png" &&
    heif-enc -q 50 "$out.png" -o "$out.part.heic" >/dev/null && mv "$out.part.heic" "$out"
  rm -f "$out.png"
}
make_clips() {
  make_clip "$media/clip1.mp4" 1 & local one=$!
  make_clip "$media/clip2.mp4" 2
  wait "$one"
  [ -s "$media/clip1.mp4" ] && [ -s "$media/clip2.mp4" ]
}
make_photos() {
  local i pids=()
  for i in $(seq -f %02g 1 "${1:-50}"); do
    make_photo "$media/photo$i.heic" "$i" &
    pids+=($!)
    # Six at a time: the machine is shared.
    if (( ${#pids[@]} >= 6 )); then wait "${pids[0]}"; pids=("${pids[@]:1}"); fi
  done
  wait
  for i in $(seq -f %02g 1 "${1:-50}"); do [ -s "$media/photo$i.heic" ] || return 1; done
}

# ---- the editor ----------------------------------------------------------
# Polls (up to $1 s) until the canvas shows a picture inside its frame
# line.
wait_canvas_lit() {
  local end
  end=$(calc "$(now) + $1")
  while [ "$(calc "int($(now) < $end)")" = 1 ]; do
    grab_without_pointer "$work/canvas.raw"
    # shellcheck disable=SC2086
    pixels inner "$work/canvas.raw" $canvas_area >/dev/null 2>&1 && return 0
    sleep 0.05
  done
  return 1
}
# Watches the canvas (up to $1 s) with one grab that goes on, ten looks a
# second, until it shows a picture inside its frame line (as
# wait_canvas_lit), and then $2 s more; prints the wall time of the first
# look with the picture and the longest time after it without one (a
# picture replaced by a blank canvas while it is made again).  A look costs
# the processor the editor shares little: starting a grab and a check for
# each took about a second of it there, which the decode being timed then
# lacked, and the picture was seen up to that much later.
watch_first_picture() {
  local x0 y0 x1 y1
  # shellcheck disable=SC2086
  read -r x0 y0 x1 y1 <<<"$canvas_area"
  local w=$((x1 - x0 + 1)) h=$((y1 - y0 + 1))
  ffmpeg -loglevel error -f x11grab -draw_mouse 0 -framerate 10 -video_size "${w}x$h" -i "$DISPLAY+$x0,$y0" \
    -t "$(calc "$1 + $2")" -f rawvideo -pix_fmt rgb24 - 2>/dev/null | python3 -c '
import sys, time
w, h = int(sys.argv[1]), int(sys.argv[2])
sys.path.insert(0, sys.argv[4])
import pixels
# The grab is of the canvas alone.
pixels.WIDTH, pixels.HEIGHT = w, h
box = pixels.lit_box
def shown(data):
    frame = box(data, 0, 0, w - 1, h - 1)
    return bool(frame and box(data, frame[0] + 3, frame[1] + 3, frame[2] - 3, frame[3] - 3))
size = w * h * 3
stream = sys.stdin.buffer
first = dark = None
longest = 0.0
while True:
    data = stream.read(size)
    seen = time.time()
    if len(data) < size or (first is not None and seen > first + float(sys.argv[3])):
        break
    if shown(data):
        if first is None:
            first = seen
        if dark is not None:
            longest = max(longest, seen - dark)
        dark = None
    elif first is not None and dark is None:
        dark = seen
if first is None:
    sys.exit(1)
if dark is not None:
    longest = max(longest, seen - dark)
print("%.3f %.2f" % (first, longest))
' "$w" "$h" "$2" "$top/tests/common"
  # The grab ends on the closed pipe: the check's status is the answer.
  local status=("${PIPESTATUS[@]}")
  return "${status[1]}"
}
# Polls (up to $1 looks) until the canvas stands still over a quarter
# second; leaves the last look in $work/still.raw.
wait_canvas_still() {
  grab_without_pointer "$work/still.raw"
  for _ in $(seq 1 "$1"); do
    sleep 0.25
    grab_without_pointer "$work/look.raw"
    # shellcheck disable=SC2086
    if ! pixels changed "$work/still.raw" "$work/look.raw" $canvas_area; then return 0; fi
    mv "$work/look.raw" "$work/still.raw"
  done
  return 1
}
# Polls (up to $1 s) until the canvas differs from $work/still.raw.
wait_canvas_moved() {
  local end
  end=$(calc "$(now) + $1")
  while [ "$(calc "int($(now) < $end)")" = 1 ]; do
    grab_without_pointer "$work/look.raw"
    # shellcheck disable=SC2086
    pixels changed "$work/still.raw" "$work/look.raw" $canvas_area && return 0
  done
  return 1
}
# The timeline's ruler on the 1600 x 1000 window, as it fits a 16-s
# project: the x of a time in seconds, and its row.
ruler_x() { calc "int(105 + $1 * 89.4)"; }
ruler_y=765
# Starts the editor on processors $1, with the project $2 when given, and
# sets editor_pid.
start_editor() {
  local set=$1
  shift
  : >"$work/editor.log"
  if [ -n "${VELMORA_BENCH_LOGS:-}" ]; then
    # Each line behind the seconds since the launch, stamped as it comes.
    taskset -c "$set" "$bin/velmora-editor" "$@" > >(python3 -u -c '
import sys, time
start = float(sys.argv[1])
for line in sys.stdin:
    sys.stdout.write("%7.3f %s" % (time.time() - start, line))
' "$(now)" >>"$work/editor.log") 2>&1 &
  else
    taskset -c "$set" "$bin/velmora-editor" "$@" >>"$work/editor.log" 2>&1 &
  fi
  editor_pid=$!
}
# Waits (up to 3 minutes) for the editor to say the project is in its window.
wait_project_in_window() {
  for _ in $(seq 1 1800); do
    grep -q "The project is in its window" "$work/editor.log" && return 0
    sleep 0.1
  done
  echo "  the editor never said the project is in its window"
  return 1
}
# Starts the editor on processors $1 with the project $2 and waits for its
# window and the project in it; sets editor_pid and editor_window.
launch() {
  local set=$1 project=$2 name
  name=$(basename "$project")
  start_editor "$set" "$project"
  editor_window=$(wait_window "$name - Velmora\$" 1800) || { echo "  the project's window did not appear in 3 minutes"; return 1; }
  wait_project_in_window
}
# Visible windows: a menu that opens adds one.
visible_windows() { xdotool search --onlyvisible --name '' 2>/dev/null | wc -l; }
# Waits (up to 10 s) until more windows are visible than $1.
wait_more_windows() {
  for _ in $(seq 1 100); do
    [ "$(visible_windows)" -gt "$1" ] && return 0
    sleep 0.1
  done
  return 1
}
# Opens the first entry of File > Recent Projects by keys, as a user does:
# Alt+F (its first entry lit), down to the third entry (the submenu),
# Right, Return.  Prints the
# wall time of the Return.
open_first_recent() {
  local before
  focus "$editor_window"
  before=$(visible_windows)
  xdotool key --clearmodifiers alt+f
  wait_more_windows "$before" || { echo "  Alt+F opened no menu" >&2; return 1; }
  before=$(visible_windows)
  xdotool key Down Down Right
  wait_more_windows "$before" || { echo "  Recent Projects opened no submenu" >&2; return 1; }
  now
  xdotool key Return
}
# Ends the editor: an end request, then a hard end after a minute.
close_editor() {
  [ -n "$editor_pid" ] || return 0
  kill -TERM "$editor_pid" 2>/dev/null
  wait_exit "$editor_pid" || kill -9 "$editor_pid" 2>/dev/null
  wait "$editor_pid" 2>/dev/null
  editor_pid=
}
plays() { grep -c "The preview played" "$work/editor.log"; }
# Waits (up to $2 s) until the log holds more play lines than $1; prints
# the last.
wait_play_line() {
  for _ in $(seq 1 $(( $2 * 10 ))); do
    if [ "$(plays)" -gt "$1" ]; then
      grep "The preview played" "$work/editor.log" | tail -n 1
      return 0
    fi
    sleep 0.1
  done
  return 1
}

# ---- play: three plays on two busy processors ------------------------------
stage_play() {
  echo "== play: two 10-s 4K HEVC 10-bit HLG clips, the editor on processors $cpus beside a busy loop on each"
  make_clips || { echo "  the clips could not be made (no libx265?)"; return; }
  echo "  clip: $(ffprobe -v error -select_streams v:0 -show_entries stream=codec_name,profile,width,height,pix_fmt,color_transfer,color_primaries,bit_rate -of csv=p=0 "$media/clip1.mp4")"
  "$bin/velmora-test-photoproject" project "$work/play.vmpx" 10 "$media/clip1.mp4" "$media/clip2.mp4" ||
    { echo "  the project could not be written"; return; }
  # shellcheck disable=SC2086
  start_busy ${cpus//,/ }
  local t0 t1 frames
  t0=$(now)
  frames=$(taskset -c "$cpus" ffmpeg -hide_banner -loglevel error -progress pipe:1 -i "$media/clip1.mp4" -map 0:v -f null - |
    sed -n 's/^frame=//p' | tail -n 1)
  t1=$(now)
  echo "  ffmpeg decodes $(calc "round($frames / ($t1 - $t0), 1)") frames a second of the clip on processors $cpus beside the loops ($frames in $(calc "round($t1 - $t0, 1)") s); load $(load)"
  launch "$cpus" "$work/play.vmpx" || { close_editor; stop_busy; return; }
  wait_canvas_lit 120 || echo "  the canvas showed no picture in 2 minutes"
  wait_idle "$editor_pid" || echo "  the editor did not come to rest in a minute"
  local round before space first pause line seconds from to
  for round in 1 2 3; do
    focus "$editor_window"
    grab_without_pointer "$work/paused.raw"
    xdotool key Prior
    # After a play the canvas first turns from where it paused to the start.
    if [ "$round" -gt 1 ]; then
      for _ in $(seq 1 120); do
        grab_without_pointer "$work/look.raw"
        # shellcheck disable=SC2086
        pixels changed "$work/paused.raw" "$work/look.raw" $canvas_area && break
        sleep 0.25
      done
    fi
    wait_canvas_still 120 || echo "  play $round: the canvas did not stand still after Home"
    before=$(plays)
    xdotool key space
    space=$(now)
    first=
    # The first frame of the play: the canvas no longer the one Home showed.
    while [ "$(calc "int($(now) - $space < 15)")" = 1 ]; do
      grab_without_pointer "$work/look.raw"
      # shellcheck disable=SC2086
      if pixels changed "$work/still.raw" "$work/look.raw" $canvas_area; then first=$(now); break; fi
    done
    sleep "$(calc "max(0, 15 - ($(now) - $space))")"
    xdotool key space
    pause=$(now)
    line=$(wait_play_line "$before" 60) || { echo "  play $round: no play line a minute after the second Space"; continue; }
    read -r seconds from to < <(sed -n 's/.*played \([0-9.]*\) s from \([0-9.]*\) to \([0-9.]*\):.*/\1 \2 \3/p' <<<"$line")
    python3 - "$space" "$pause" "${first:-}" "$seconds" "$from" "$to" "$round" "$line" <<'EOF'
import re, sys
space, pause = float(sys.argv[1]), float(sys.argv[2])
first = float(sys.argv[3]) if sys.argv[3] else None
seconds, start, end, play = float(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]), sys.argv[7]
ran = end - start
# The play's clock began its own seconds before the pause (where the
# line counts them from the start, not from the ask); the playhead moved
# its timeline seconds (from the first frame to the last) before it.
began = (pause - space) - seconds
moving = (pause - space) - ran
# Where the line says so itself: the start after the ask, the first frame
# and the clock's own ratio (its sound clock over real time).
own = re.search(r"began ([0-9.]+) s after it was asked for, the first frame after ([0-9.]+) s, "
                r"the clock at ([0-9.]+) of real time", sys.argv[8])
# The clock's own ratio where the line gives it: frames left out at either
# end (a cut entered at its key frame, the frames before the pause) shorten
# the stretch the frames cover, not the clock.
ratio = float(own.group(3)) if own else (ran / seconds if seconds > 0 else 0)
shown = "first frame on the canvas %.2f s after Space" % (first - space) if first else "no new frame on the canvas within 15 s"
print("  play %s: %s; clock began %.2f s after Space, frames from %.2f to %.2f s in %.2f s; clock %.2f of real time; "
      "last frame behind Space + real time by %.2f s  [targets: begun within 2 s, clock >= 0.95]" %
      (play, shown, began, start, end, seconds, ratio, moving))
if own:
    print("    its own line: began %s s after the ask, first frame after %s s, clock %s of real time" % own.groups())
counts = re.search(r": (\d+) frames shown, .* (\d+) left out before they were decoded", sys.argv[8])
if counts and seconds > 0:
    print("    %s frames shown (%.1f a second), %s left out before they were decoded" %
          (counts.group(1), int(counts.group(1)) / seconds, counts.group(2)))
EOF
    echo "    the play's line: ${line#*The preview played }"
  done
  echo "  load $(load)"
  close_editor
  stop_busy
}

# ---- ping: the window through plays and seeks on one busy processor --------
stage_ping() {
  echo "== ping: 4K clips and 12-MP HEIC photos in turn, the editor on processor $cpu_a beside a busy loop"
  if ! make_clips || ! make_photos 2; then echo "  the media could not be made"; return; fi
  "$bin/velmora-test-photoproject" project "$work/ping.vmpx" 4 "$media/clip1.mp4" "$media/photo01.heic" \
    "$media/clip2.mp4" "$media/photo02.heic" || { echo "  the project could not be written"; return; }
  start_busy "$cpu_a"
  launch "$cpu_a" "$work/ping.vmpx" || { close_editor; stop_busy; return; }
  wait_canvas_lit 120 || echo "  the canvas showed no picture in 2 minutes"
  rm -f "$work/stop-ping"
  "$bin/velmora-test-wmping" "$editor_window" "$work/stop-ping" 1000 >"$work/ping.log" 2>&1 &
  ping_pid=$!
  local round before asked=0
  for round in 1 2 3 4; do
    # From the first clip into the first photo; from a photo (sought with
    # the pointer on the ruler, then frame by frame) into the second clip;
    # seeks onto the second photo, the end and the start, and a Space
    # Space.  Each pause comes a while after the canvas moved (or after
    # 15 s when it never did), and is followed by its play's line, which a
    # play that never began does not leave.
    focus "$editor_window"
    xdotool key Prior
    wait_canvas_still 40 || true
    before=$(plays)
    xdotool key space
    wait_canvas_moved 15 || echo "  round $round: the play from the start moved nothing on the canvas in 15 s"
    sleep 3
    xdotool key space
    asked=$((asked + 1))
    wait_play_line "$before" 15 >/dev/null || echo "  round $round: no play line 15 s after the pause of a play from the start"
    xdotool mousemove "$(ruler_x 6)" "$ruler_y" click 1
    xdotool key Right Right Right
    wait_canvas_still 40 || true
    before=$(plays)
    xdotool key space
    wait_canvas_moved 15 || echo "  round $round: the play from a photo moved nothing on the canvas in 15 s"
    sleep 3
    xdotool key space
    asked=$((asked + 1))
    wait_play_line "$before" 15 >/dev/null || echo "  round $round: no play line 15 s after the pause of a play from a photo"
    xdotool mousemove "$(ruler_x 14)" "$ruler_y" click 1
    xdotool key Left Left Next Prior
    before=$(plays)
    xdotool key space space
    asked=$((asked + 1))
    wait_play_line "$before" 15 >/dev/null || echo "  round $round: no play line 15 s after Space Space"
  done
  touch "$work/stop-ping"
  for _ in $(seq 1 600); do kill -0 "$ping_pid" 2>/dev/null || break; sleep 0.1; done
  kill "$ping_pid" 2>/dev/null
  wait "$ping_pid" 2>/dev/null
  ping_pid=
  echo "  $(tail -n 1 "$work/ping.log")  [target: every ping within 1000 ms]"
  grep "^ping " "$work/ping.log" | head -n 5 | sed 's/^/    /'
  echo "  plays with a line: $(plays) of $asked asked; load $(load)"
  close_editor
  stop_busy
}

# ---- open: the 50-photo project's first picture on one busy processor ------
stage_open() {
  echo "== open: 50 12-MP HEIC photos, the editor on processor $cpu_a beside a busy loop"
  make_photos 50 || { echo "  the photos could not be made (no HEVC encoder in libheif?)"; return; }
  local photos=() i
  for i in $(seq -f %02g 1 50); do photos+=("$media/photo$i.heic"); done
  "$bin/velmora-test-photoproject" project "$work/open.vmpx" 3 "${photos[@]}" ||
    { echo "  the project could not be written"; return; }
  start_busy "$cpu_a"
  local decodes=() t0 t1
  for i in 1 2 3; do
    t0=$(now)
    taskset -c "$cpu_a" heif-convert --quiet "$media/photo01.heic" "$work/decoded.y4m" >/dev/null 2>&1
    t1=$(now)
    decodes+=("$(calc "$t1 - $t0")")
  done
  rm -f "$work/decoded.y4m"
  local decode
  decode=$(python3 -c 'import sys, statistics; print(round(statistics.median(float(v) for v in sys.argv[1:]), 2))' "${decodes[@]}")
  echo "  libheif decodes the first photo in $decode s on processor $cpu_a beside the loop (median of 3); load $(load)"
  local open launched window shown dark times=()
  for open in $(seq 1 "$opens"); do
    launched=$(now)
    if ! launch "$cpu_a" "$work/open.vmpx"; then close_editor; continue; fi
    window=$(now)
    if read -r shown dark < <(watch_first_picture 180 8) && [ -n "$shown" ]; then
      times+=("$(calc "$shown - $launched")")
      echo "  open $open: window $(calc "round($window - $launched, 2)") s, first picture $(calc "round($shown - $launched, 2)") s after the launch, then without a picture for $dark s in the next 8 s  [target: within $(calc "round($decode + 2, 2)") s, and kept: $(verdict "$shown - $launched" "$decode + 2" "$dark")]"
    else
      echo "  open $open: no picture on the canvas in 3 minutes"
    fi
    close_editor
    if [ -n "${VELMORA_BENCH_LOGS:-}" ]; then
      mkdir -p "$VELMORA_BENCH_LOGS" && cp "$work/editor.log" "$VELMORA_BENCH_LOGS/open$open.log"
    fi
  done
  (( ${#times[@]} > 0 )) &&
    echo "  median first picture $(python3 -c 'import sys, statistics; print(round(statistics.median(float(v) for v in sys.argv[1:]), 2))' "${times[@]}") s after the launch, decode $decode s; load $(load)"
  # The same project from File > Recent Projects (the opens above made it
  # the first entry), in an editor already up and at rest: the click to
  # the first picture.
  local clicked recent=()
  for open in $(seq 1 "$opens"); do
    start_editor "$cpu_a"
    if ! editor_window=$(wait_window "Velmora\$" 1800); then
      echo "  recent $open: the window did not appear in 3 minutes"
      close_editor
      continue
    fi
    wait_idle "$editor_pid" || echo "  recent $open: the editor did not come to rest in a minute"
    if ! clicked=$(open_first_recent); then close_editor; continue; fi
    # The load's progress box lies over the canvas and would pass for a
    # picture: the watch begins once the project is in the window, which
    # is before its first picture.
    if ! wait_project_in_window; then close_editor; continue; fi
    if read -r shown dark < <(watch_first_picture 180 8) && [ -n "$shown" ]; then
      recent+=("$(calc "$shown - $clicked")")
      echo "  recent $open: first picture $(calc "round($shown - $clicked, 2)") s after the click on Recent Projects, then without a picture for $dark s in the next 8 s  [target: within $(calc "round($decode + 2, 2)") s, and kept: $(verdict "$shown - $clicked" "$decode + 2" "$dark")]"
    else
      echo "  recent $open: no picture on the canvas in 3 minutes"
    fi
    close_editor
    if [ -n "${VELMORA_BENCH_LOGS:-}" ]; then
      mkdir -p "$VELMORA_BENCH_LOGS" && cp "$work/editor.log" "$VELMORA_BENCH_LOGS/recent$open.log"
    fi
  done
  (( ${#recent[@]} > 0 )) &&
    echo "  median first picture $(python3 -c 'import sys, statistics; print(round(statistics.median(float(v) for v in sys.argv[1:]), 2))' "${recent[@]}") s after the click, decode $decode s; load $(load)"
  stop_busy
}

echo "editor-busy-play on $(git -C "$top" rev-parse --short HEAD) ($(git -C "$top" rev-parse --abbrev-ref HEAD)), processors $cpus, load $(load), $(nproc) processors"
for stage in "${stages[@]}"; do
  case $stage in
  play) stage_play ;;
  ping) stage_ping ;;
  open) stage_open ;;
  *) echo "no stage $stage (play, ping, open)" >&2 ;;
  esac
done
