#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a while.
#   fuzz.sh [seconds per target (60)] [target...]   (targets: fuzz_xml_parser ...; all when none)
# Each target keeps its corpus in build-fuzz/corpus/<target>, so a second
# run goes on where the first stopped; an input that crashes, leaks or hangs
# is written to build-fuzz/findings/<target>/ and the script ends non-zero
# after the other targets have run.  VELMORA_BUILD_JOBS limits the build's
# jobs, as for build.sh.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-60}
shift $(( $# > 0 ? 1 : 0 ))
if ! [[ $seconds =~ ^[0-9]+$ ]] || (( seconds < 1 )); then
  echo "fuzz.sh: the time per target is a whole number of seconds, not '$seconds'" >&2
  exit 2
fi
if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz.sh: the fuzz targets need clang++ (apt-get install clang)" >&2
  exit 2
fi
dir="$top/build-fuzz"
# The fuzz pass of test.sh configures the same tree, so its build is reused.
CC=clang CXX=clang++ VELMORA_BUILD_TARGETS=fuzz_targets "$top/scripts/build.sh" "$dir" Debug \
  -DVELMORA_WERROR=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF -DVELMORA_UNITY=ON

targets=("$@")
if (( ${#targets[@]} == 0 )); then
  mapfile -t targets < <(cd "$dir/bin" && ls fuzz_* | sort)
fi
# The raw decoder finds little from nothing: its corpus starts from a small
# DNG when the normal build has the program that writes one.
dng_writer="$top/build/bin/velmora-test-dngwriter"
if [[ -x $dng_writer && ! -d $dir/corpus/fuzz_raw_decoder ]]; then
  mkdir -p "$dir/corpus/fuzz_raw_decoder"
  "$dng_writer" "$dir/corpus/fuzz_raw_decoder/seed.dng" 64 48 >/dev/null || true
fi
failed=()
for target in "${targets[@]}"; do
  if [[ ! -x $dir/bin/$target ]]; then
    echo "fuzz.sh: no fuzz target $target in $dir/bin" >&2
    failed+=("$target")
    continue
  fi
  mkdir -p "$dir/corpus/$target" "$dir/findings/$target"
  echo "== $target for $seconds s"
  # -timeout: one input taking longer than this is a hang and a finding.
  if QT_QPA_PLATFORM=offscreen "$dir/bin/$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$dir/findings/$target/" "$dir/corpus/$target" \
      >"$dir/findings/$target.log" 2>&1; then
    grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)' "$dir/findings/$target.log" || true
  else
    echo "== $target failed; the end of its log ($dir/findings/$target.log):"
    tail -n 30 "$dir/findings/$target.log"
    failed+=("$target")
  fi
done
if (( ${#failed[@]} > 0 )); then
  echo "== failed: ${failed[*]}"
  exit 1
fi
echo "== every target ran clean"
