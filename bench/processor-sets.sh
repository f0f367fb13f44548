#!/usr/bin/env bash
# The WebM and MP4 produce and the decode + compose bench on narrowed CPU
# sets beside the whole machine, in the same run:
#   bench/processor-sets.sh [build dir (build)] [CPU set...]   (sets as taskset -c takes them; 0-3 when none)
# For each program and set it prints the wall and CPU seconds and, against
# the whole machine, the CPU ratio (the work a narrow set adds: threads that
# wait on each other or on a shared processor) and the ratio of wall times
# per processor (wall x processors: 1.00 when the work scales with the set).
# Each bench's own lines beside melt and ffmpeg are printed as it ends.
# VELMORA_BENCH_SECONDS sets the timelines' length (10 here).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$top/build"}
shift $(( $# > 0 ? 1 : 0 ))
sets=("$@")
(( ${#sets[@]} > 0 )) || sets=(0-3)
export VELMORA_BENCH_SECONDS=${VELMORA_BENCH_SECONDS:-10} QT_QPA_PLATFORM=offscreen
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
whole=$(taskset -c -p $$ | sed 's/.*: //')
count() { taskset -c "$1" nproc; }

# run NAME SET: one bench under the set, its output kept. A bench that
# fails (a picture check, a program that did not run) still has its
# timings in the table; the script ends with the failures and status 1.
failed=()
run() {
  local name=$1 set=$2
  echo "== $name on processors $set ($(count "$set") of them), load $(cut -d' ' -f1 /proc/loadavg)" >&2
  taskset -c "$set" "$build/bin/bench_$name" >"$logs/$name.$set" 2>&1 || {
    echo "bench_$name failed on $set:" >&2
    grep -E 'WRONG|failed|not installed|could not' "$logs/$name.$set" >&2 || tail -n 20 "$logs/$name.$set" >&2
    failed+=("bench_$name on $set")
  }
  # The bench's own figures (beside melt and ffmpeg), then the table.
  grep -E ' ok |frames/s|ours/|webm ours|waiting for' "$logs/$name.$set" || true
}
# wallcpu FILE PATTERN: "wall cpu" of the first line matching the pattern.
wallcpu() {
  awk -v pat="$2" '$0 ~ pat {
      for (i = 1; i <= NF; ++i) { if ($i == "wall" || $i == "(wall") w = $(i + 1); if ($i == "CPU" && $(i + 1) ~ /^[0-9.]+$/) c = $(i + 1) }
      printf "%s %s\n", w, c; exit }' "$1"
}

for set in "$whole" "${sets[@]}"; do
  run ProduceReference "$set"
  run TimelineCompose "$set"
done

printf '\n%-22s %-10s %4s %9s %9s %10s %12s\n' "run" "processors" "n" "wall s" "CPU s" "CPU/whole" "wall*n/whole"
for row in "MP4 produce|ProduceReference|^ours +ok" "WebM produce|ProduceReference|^ours webm +ok" \
           "compose (ours)|TimelineCompose|^ours +[0-9]+ frames" "compose (melt)|TimelineCompose|^melt +[0-9]+ frames"; do
  IFS='|' read -r label name pattern <<<"$row"
  read -r w0 c0 < <(wallcpu "$logs/$name.$whole" "$pattern") || w0= c0=
  n0=$(count "$whole")
  for set in "$whole" "${sets[@]}"; do
    read -r w c < <(wallcpu "$logs/$name.$set" "$pattern") || w= c=
    n=$(count "$set")
    awk -v l="$label" -v s="$set" -v n="$n" -v w="$w" -v c="$c" -v w0="$w0" -v c0="$c0" -v n0="$n0" \
      'BEGIN { if (w == "" || c == "" || w0 == "" || c0 == "" || w0 * c0 == 0) { printf "%-22s %-10s %4d %9s\n", l, s, n, "no timing"; exit }
               printf "%-22s %-10s %4d %9.2f %9.2f %10.2f %12.2f\n", l, s, n, w, c, c / c0, (w * n) / (w0 * n0) }'
  done
done
echo
for set in "$whole" "${sets[@]}"; do
  echo "compose bench on $set: $(grep '^ours/melt' "$logs/TimelineCompose.$set")"
done
if (( ${#failed[@]} > 0 )); then
  printf 'failed: %s\n' "${failed[@]}"
  exit 1
fi
