#!/usr/bin/env bash
# Configures and builds one build tree.  build.sh [dir] [Debug|Release|RelWithDebInfo] [extra cmake args...]
# VELMORA_BUILD_TARGETS, when set, names the targets to build (all otherwise).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$top/build"}
type=${2:-RelWithDebInfo}
shift $(( $# > 2 ? 2 : $# ))
launcher=()
# A compiler cache, where one is installed, makes rebuilds of a fresh tree quick.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@"
targets=()
for t in ${VELMORA_BUILD_TARGETS:-}; do targets+=(--target "$t"); done
cmake --build "$dir" --parallel "$(nproc)" "${targets[@]}"
