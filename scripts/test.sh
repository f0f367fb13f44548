#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then one with
# AddressSanitizer and UndefinedBehaviorSanitizer; and builds the fuzz
# targets with the distribution's clang (their entries are replayed in the
# suites).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"

jobs=$(nproc)
export QT_QPA_PLATFORM=offscreen
export CTEST_OUTPUT_ON_FAILURE=1
# Tests run side by side: OpenMP teams that spin while they wait would take
# the cores from the other tests.
export OMP_WAIT_POLICY=PASSIVE

"$top/scripts/build.sh" "$top/build" RelWithDebInfo -DVELMORA_WERROR=ON
ctest --test-dir "$top/build" --parallel "$jobs" --timeout 300

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS=suppressions="$top/tests/lsan.supp":print_suppressions=0
"$top/scripts/build.sh" "$top/build-asan" Debug -DVELMORA_WERROR=ON -DVELMORA_SANITIZE=ON -DVELMORA_BENCH=OFF
ctest --test-dir "$top/build-asan" --parallel "$jobs" --timeout 600

# The fuzz targets: building them with clang is the check (the warnings and
# the sanitizer runtime of another compiler).
CC=clang CXX=clang++ VELMORA_BUILD_TARGETS=fuzz_targets "$top/scripts/build.sh" "$top/build-fuzz" RelWithDebInfo \
  -DVELMORA_WERROR=ON -DVELMORA_FUZZ=ON -DVELMORA_BENCH=OFF
