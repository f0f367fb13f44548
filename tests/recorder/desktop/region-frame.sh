#!/usr/bin/env bash
# The region frame on a private X display: its shape, a click through its
# inside and drags of its handles, with screenshots.
#   region-frame.sh <bin folder> <screenshot folder>
# Exits 77 (skipped) when the display server is missing.
set -euo pipefail

bin=$1
artifacts=$2

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "skipped: Xvfb is not installed"
  exit 77
fi

if [ -z "${VELMORA_REGION_FRAME_RUN:-}" ]; then
  export VELMORA_REGION_FRAME_RUN=1
  exec bash "$(dirname "$0")/../../common/private-display.sh" 800x600 bash "$0" "$@"
fi

export QT_QPA_PLATFORM=xcb QT_ENABLE_HIGHDPI_SCALING=0
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0:strict_string_checks=0"
exec "$bin/velmora-test-regionframe" "$bin/theme/Dark/100/" "$artifacts"
