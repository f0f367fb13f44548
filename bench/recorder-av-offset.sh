#!/usr/bin/env bash
# A long recording's sound against its picture on a busy machine, beside
# ffmpeg's x11grab + pulse of the same screen and sound.
#   recorder-av-offset.sh <folder of the programs> [seconds (600)] [busy loops (one a processor)]
# A player on a private 1920x1080 display flashes the screen white and beeps
# at once every two seconds; the recorder (full screen, system sound, F9 to
# F10) and ffmpeg record it at the same time, while the busy loops run. For
# each file it prints the sound's offset against the picture (the beep's
# start less the flash's) over the first and the last five flashes, how far
# it moved, and where the picture and the sound end. The offset's own value
# holds the player's output latency; what matters is that it stays put.
# Exits 77 (skipped) when the display server, the sound server or the tools
# are missing.
set -euo pipefail

top=$(cd "$(dirname "$0")/.." && pwd)
bin=$(cd "$1" && pwd)
seconds=${2:-600}
loops=${3:-$(nproc)}
artifacts=${AV_BENCH_ARTIFACTS:-/tmp/recorder-av-offset}
display_size=1920x1080

needed_tools=(Xvfb xdotool ffmpeg ffprobe ffplay pulseaudio pactl)
source "$top/tests/recorder/desktop/recorder-display.sh"
source "$top/tests/recorder/desktop/recorder-session.sh"

start_sound_server

recorder_settings ScreenCaptureIsFullScreen=dword:1 ScreenCaptureIsMicrophone=dword:0 ScreenCaptureIsSystemAudio=dword:1
"$bin/velmora-editor" >"$work/editor.log" 2>&1 &
pids+=($!)
wait_for "xdotool search --onlyvisible --name ' - Velmora\$' >/dev/null 2>&1" || fail "the editor did not start"
start_recorder recorder

# The clapper: the player keeps its picture on its sound's clock.
length=$((seconds + 60))
SDL_AUDIODRIVER=pulseaudio ffplay -loglevel error -noborder -left 0 -top 0 -x 1920 -y 1080 -autoexit -f lavfi \
  "color=c=black:s=1920x1080:r=30:d=$length[b];color=c=white:s=1920x1080:r=30:d=$length[w];[b][w]overlay=enable='lt(mod(t,2),0.1)'[out0];aevalsrc='if(lt(mod(t,2),0.1),0.5*sin(2*PI*1000*t),0)':s=48000:d=$length[out1]" \
  >"$work/clapper.log" 2>&1 &
pids+=($!)
sleep 3

busy=()
for _ in $(seq 1 "$loops"); do
  bash -c 'while :; do :; done' &
  busy+=($!)
  pids+=($!)
done

ffmpeg -loglevel error -y -f x11grab -framerate 30 -video_size "$display_size" -i "$DISPLAY" -f pulse -i speakers.monitor \
  -t "$seconds" -c:v libx264 -preset ultrafast -pix_fmt yuv420p -c:a aac "$work/ffmpeg.mp4" >"$work/ffmpeg.log" 2>&1 &
reference=$!
pids+=($reference)
xdotool key F9
wait_for "grep -q 'recording started' '$work/recorder.log'" 200 || fail "F9 did not start a recording"
sleep "$seconds"
xdotool key F10
wait "$reference" || fail "ffmpeg's recording failed"
wait_for "grep -q 'recorder: the editor acknowledged' '$work/recorder.log'" 3000 || fail "the recording was not saved"
kill -KILL "${busy[@]}" 2>/dev/null || true
target=$work/out/Capture-1.mp4
[ -f "$target" ] || fail "no Capture-1.mp4"

# Flash and beep starts in a file, one a line: "v TIME" and "a TIME".
onsets() {
  ffmpeg -v error -i "$1" -map 0:v:0 -vf "scale=64:36,signalstats,metadata=print:key=lavfi.signalstats.YAVG:file=-" \
    -f null - | awk '/pts_time/ { split($0, f, "pts_time:"); t = f[2] + 0 }
                     /YAVG/ { split($0, f, "="); y = f[2] + 0; if (y > 128 && !lit) print "v", t; lit = y > 128 }'
  ffmpeg -v info -i "$1" -map 0:a:0 -af "silencedetect=n=-30dB:d=0.5" -f null - 2>&1 |
    awk '/silence_end/ { for (i = 1; i <= NF; ++i) if ($i == "silence_end:") print "a", $(i + 1) }'
}
# The offsets of the flashes with a beep within half a second, then the
# first five's and the last five's means and the movement.
report() {
  local name=$1 file=$2
  onsets "$file" | sort -k2 -n >"$work/$name.onsets"
  awk -v name="$name" '
    function abs(x) { return x < 0 ? -x : x }
    $1 == "v" { v[nv++] = $2 } $1 == "a" { a[na++] = $2 }
    END {
      n = 0
      for (i = 0; i < nv; ++i) {
        best = 1e9
        for (j = 0; j < na; ++j) { d = a[j] - v[i]; if (abs(d) < abs(best)) best = d }
        if (abs(best) < 0.5) { at[n] = v[i]; off[n++] = best }
      }
      if (n < 10) { printf "%s: only %d flashes with their beep\n", name, n; exit }
      for (i = 0; i < 5; ++i) { first += off[i] / 5; last += off[n - 5 + i] / 5 }
      lo = 1e9; hi = -1e9
      for (i = 0; i < n; ++i) { if (off[i] < lo) lo = off[i]; if (off[i] > hi) hi = off[i] }
      printf "%s: %d flashes over %.0f s; offset %+.0f ms at the start, %+.0f ms at the end (moved %+.0f ms, range %.0f ms)\n",
             name, n, at[n - 1] - at[0], first * 1000, last * 1000, (last - first) * 1000, (hi - lo) * 1000
    }' "$work/$name.onsets"
  local vend aend
  vend=$(ffprobe -v error -select_streams v:0 -show_entries stream=duration -of csv=p=0 "$file")
  aend=$(ffprobe -v error -select_streams a:0 -show_entries stream=duration -of csv=p=0 "$file")
  echo "$name: the picture lasts $vend s, the sound $aend s"
}
mkdir -p "$artifacts"
cp "$target" "$artifacts/recorder.mp4"
cp "$work/ffmpeg.mp4" "$artifacts/ffmpeg.mp4"
# What the recorder told of its sound (corrections to its clock among it).
cp "$work/recorder.log" "$artifacts/recorder.log"
echo "$seconds s at 1920x1080, $loops busy loops on $(nproc) processors (load $(cut -d' ' -f1-3 /proc/loadavg))"
report recorder "$target"
report ffmpeg "$work/ffmpeg.mp4"
# The player itself lags under load, and both files hold its lag: flash
# by flash, ours against ffmpeg's leaves it out. The files' timelines are
# put over each other by the shift that pairs the most flashes; then the
# picture's and the sound's movements against ffmpeg's are told apart
# (over the first and the last 30 flashes both files hold).
awk '
  function abs(x) { return x < 0 ? -x : x }
  function median(list, from, count,   i, j, t, v) {
    for (i = 0; i < count; ++i) v[i] = list[from + i]
    for (i = 1; i < count; ++i) for (j = i; j > 0 && v[j - 1] > v[j]; --j) { t = v[j]; v[j] = v[j - 1]; v[j - 1] = t }
    return count % 2 ? v[(count - 1) / 2] : (v[count / 2 - 1] + v[count / 2]) / 2
  }
  # The mean of those within 50 ms of the median: a picture stands on
  # whole frames, so a median jumps a frame where the mean moves by the
  # share of the flashes, and a late burst stays out.
  function settled(list, from, count,   m, i, sum, k) {
    m = median(list, from, count)
    for (i = 0; i < count; ++i) if (abs(list[from + i] - m) <= 50) { sum += list[from + i]; ++k }
    return sum / k
  }
  function nearest(list, count, t,   j, best) {
    best = -1
    for (j = 0; j < count; ++j) if (best < 0 || abs(list[j] - t) < abs(list[best] - t)) best = j
    return best
  }
  FNR == 1 { file++ }
  file == 1 && $1 == "v" { rv[nrv++] = $2 } file == 1 && $1 == "a" { ra[nra++] = $2 }
  file == 2 && $1 == "v" { fv[nfv++] = $2 } file == 2 && $1 == "a" { fa[nfa++] = $2 }
  END {
    most = -1
    for (i = 0; i < 3 && i < nrv; ++i) for (j = 0; j < 10 && j < nfv; ++j) {
      s = fv[j] - rv[i]; m = 0
      for (k = 0; k < nrv; ++k) { f = nearest(fv, nfv, rv[k] + s); if (f >= 0 && abs(fv[f] - rv[k] - s) < 0.05) ++m }
      if (m > most) { most = m; shift = s }
    }
    n = 0
    for (k = 0; k < nrv; ++k) {
      f = nearest(fv, nfv, rv[k] + shift); if (f < 0 || abs(fv[f] - rv[k] - shift) > 0.3) continue
      a = nearest(ra, nra, rv[k]); g = nearest(fa, nfa, fv[f])
      if (a < 0 || g < 0 || abs(ra[a] - rv[k]) > 0.5 || abs(fa[g] - fv[f]) > 0.5) continue
      dv[n] = (rv[k] + shift - fv[f]) * 1000; da[n] = (ra[a] + shift - fa[g]) * 1000; dav[n] = da[n] - dv[n]; ++n
    }
    if (n < 60) { printf "ours against ffmpeg'"'"'s: only %d flashes in both\n", n; exit }
    printf "ours against ffmpeg'"'"'s, %d flashes in both: the picture moved %+.0f ms, the sound %+.0f ms, the A/V offset %+.0f ms (%+.0f at the start, %+.0f at the end)\n",
           n, settled(dv, n - 30, 30) - settled(dv, 0, 30), settled(da, n - 30, 30) - settled(da, 0, 30),
           settled(dav, n - 30, 30) - settled(dav, 0, 30), settled(dav, 0, 30), settled(dav, n - 30, 30)
  }' "$work/recorder.onsets" "$work/ffmpeg.onsets"
