#!/usr/bin/env bash
# Configures and builds one build tree.  build.sh [dir] [Debug|Release|RelWithDebInfo] [extra cmake args...]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
dir=${1:-"$top/build"}
type=${2:-RelWithDebInfo}
shift $(( $# > 2 ? 2 : $# ))
launcher=()
# A compiler cache, where one is installed, makes rebuilds of a fresh tree quick.
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
  # The precompiled headers carry their build's time and defines; the
  # cache may take them as the inputs they are.
  export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}
fi
cmake -S "$top" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE="$type" "${launcher[@]}" "$@"
# VELMORA_BUILD_TARGETS: only these targets (space-separated), for a tree
# that runs some test programs.  VELMORA_BUILD_OBJECTS_ONLY=1: only the
# object files, every source compiled and nothing linked or run.
if [[ ${VELMORA_BUILD_OBJECTS_ONLY:-0} == 1 ]]; then
  cmake --build "$dir" --target build.ninja
  mapfile -t objects < <(ninja -C "$dir" -t targets all | sed -n 's/^\(.*\.o\): .*/\1/p')
  ninja -C "$dir" -j "${VELMORA_BUILD_JOBS:-$(nproc)}" "${objects[@]}"
elif [[ -n ${VELMORA_BUILD_TARGETS:-} ]]; then
  read -r -a targets <<<"$VELMORA_BUILD_TARGETS"
  cmake --build "$dir" --parallel "${VELMORA_BUILD_JOBS:-$(nproc)}" --target "${targets[@]}"
else
  cmake --build "$dir" --parallel "${VELMORA_BUILD_JOBS:-$(nproc)}"
fi
