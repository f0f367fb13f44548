#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer; builds the fuzz targets
# with the distribution's clang (their entries are replayed in the suites);
# then runs the test programs of the modules that run threads with
# ThreadSanitizer; and compiles every source on its own, as a default
# configure does.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"

jobs=$(nproc)
# Each pass says when it starts, so a slow run shows where its time went.
pass() { echo "== $1 (at ${SECONDS} s)"; }

# A suite leaves more than half the processors idle while its windows and
# players wait, so the next tree builds beside it, at the lowest priority:
# the tests keep the processors they ask for.  A build beside the tests
# writes to a log of its own, shown when it is waited for.
logs=$(mktemp -d)
background=()
trap 'for p in "${background[@]}"; do kill -- -"$p" 2>/dev/null || true; done; rm -rf "$logs"' EXIT
chrt_idle() {
  if command -v chrt >/dev/null 2>&1; then chrt --idle -p 0 "$BASHPID" >/dev/null 2>&1 || true; fi
}
# beside NAME COMMAND...: runs the command in the background at low priority.
beside() {
  local name=$1; shift
  set -m
  ( renice -n 19 -p "$BASHPID" >/dev/null; chrt_idle; "$@" >"$logs/$name.log" 2>&1 ) &
  set +m
  background+=($!)
  eval "pid_$name=$!"
}
# waitfor NAME: waits for a background pass, shows its log, fails with it.
waitfor() {
  local name=$1 pid_var="pid_$1" rc=0
  wait "${!pid_var}" || rc=$?
  cat "$logs/$name.log"
  if (( rc != 0 )); then
    echo "== $name failed (exit $rc)"
    exit "$rc"
  fi
  echo "== $name done (at ${SECONDS} s)"
}
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
# Tests run side by side: OpenMP teams that spin while they wait would take
# the cores from the other tests.
export OMP_WAIT_POLICY=PASSIVE

# Every tree compiles the libraries' and test programs' sources in batches
# (VELMORA_UNITY): each batch parses the headers they share once.
unity=-DVELMORA_UNITY=ON
# A test program's suites each run in one process (VELMORA_TESTS_BY_SUITE):
# a start of a test program was most of the suites' time.
by_suite=-DVELMORA_TESTS_BY_SUITE=ON

pass "normal build"
"$top/scripts/build.sh" "$top/build" RelWithDebInfo -DVELMORA_WERROR=ON "$unity" "$by_suite"

# The AddressSanitizer build's artwork programs run under its options too.
asan_options=(ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
              UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
              LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0)
pass "AddressSanitizer build, beside the normal tests"
beside asan_build env "${asan_options[@]}" "$top/scripts/build.sh" "$top/build-asan" Debug -DVELMORA_WERROR=ON \
  -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF "$unity" "$by_suite"
pass "normal tests"
ctest --test-dir "$top/build" --parallel "$jobs" --timeout 300
# ctest starts the tests it knows to be long first; a tree that has not run
# yet learns their lengths from the normal tree's run.
seed_costs() {
  local costs=Testing/Temporary/CTestCostData.txt
  if [ -f "$top/build/$costs" ] && [ ! -f "$1/$costs" ]; then
    mkdir -p "$1/Testing/Temporary"
    cp "$top/build/$costs" "$1/$costs"
  fi
}
waitfor asan_build
export "${asan_options[@]}"

# ThreadSanitizer over the modules with threads: the engine, media, the
# compositor and playback, capture, the recorder, document loading, the
# plug-in host, the render layer's row pool, the image core's band and row
# pools and the raw develop's OpenMP loops.  Only their test programs are
# built, and ctest runs just theirs by label.  OpenMP is LLVM's runtime
# there, with its sanitizer tool (cmake/TsanOpenMP.cmake), so that teams
# run several threads and their barriers are not taken for races.  The
# programs the build runs to make artwork are instrumented too; what they
# report is not under test, so they report nothing.
tsan_modules=(engine media composition capture recorder document plugins gfx pimage develop)
pass "ThreadSanitizer build, beside the AddressSanitizer tests"
beside tsan_build env -u ASAN_OPTIONS -u UBSAN_OPTIONS -u LSAN_OPTIONS TSAN_OPTIONS=report_bugs=0 \
  VELMORA_BUILD_TARGETS="${tsan_modules[*]/#/test_} tsan_checks" \
  "$top/scripts/build.sh" "$top/build-tsan" RelWithDebInfo -DVELMORA_WERROR=ON -DVELMORA_TSAN=ON \
  -DVELMORA_BENCH=OFF "$unity" "$by_suite"
pass "AddressSanitizer tests"
seed_costs "$top/build-asan"
ctest --test-dir "$top/build-asan" --parallel "$jobs" --timeout 600
waitfor tsan_build

# The fuzz targets: building them with clang is the check (the warnings and
# the sanitizer runtime of another compiler); unoptimised, since here they
# are built, not run.
pass "fuzz build, beside the ThreadSanitizer tests"
beside fuzz_build env CC=clang CXX=clang++ VELMORA_BUILD_TARGETS=fuzz_targets "$top/scripts/build.sh" \
  "$top/build-fuzz" Debug -DVELMORA_WERROR=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF "$unity"
# The trees above compile their sources in batches, which hides a source
# that does not include what it uses when another source of its batch
# does; a default configure (no batches) then fails.  So every source is
# compiled once on its own, as that configure compiles it, unoptimised and
# without linking: only the compiler's verdict is wanted.  To objects, not
# with -fsyntax-only: GCC warns of a function's missing return and of
# unused static functions and variables only after the parse, which that
# form skips, and it makes no precompiled header; it saved a sixth.
pass "every source on its own, beside the ThreadSanitizer tests"
beside single_sources env VELMORA_BUILD_OBJECTS_ONLY=1 "$top/scripts/build.sh" "$top/build-single" None \
  -DVELMORA_WERROR=ON

unset ASAN_OPTIONS UBSAN_OPTIONS LSAN_OPTIONS
export TSAN_OPTIONS="halt_on_error=0:second_deadlock_stack=1:history_size=4:suppressions=$top/tests/tsan.supp"
# "tsan": the pass's own checks that races of ours under Qt and inside
# OpenMP teams are reported and that the correct hand-overs pass clean.
labels=$(IFS='|'; echo "^(${tsan_modules[*]}|tsan)\$")
# Suites the sanitizer cannot judge, each kept out for its reason:
#  - Roads/PatternRecording: records a painted pattern in real time at 30
#    and 60 frames a second and checks the rate and the motion; slowed
#    down by the sanitizer the capture and the painter miss their beats.
#  - HostilePictures: bounds the process's memory growth while hostile
#    pictures are refused; the sanitizer's shadow memory multiplies it.
tsan_excluded=(Roads/PatternRecording HostilePictures)
excluded=$(IFS='|'; echo "^(${tsan_excluded[*]})\.")
pass "ThreadSanitizer tests"
# Teams of four: several threads, so that a race between them can be seen,
# and few enough that the suites side by side keep their processors.
seed_costs "$top/build-tsan"
OMP_NUM_THREADS=4 ctest --test-dir "$top/build-tsan" --parallel "$jobs" --timeout 900 -L "$labels" -E "$excluded"
waitfor fuzz_build
waitfor single_sources
pass "done"
