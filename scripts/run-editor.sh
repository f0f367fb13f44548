#!/usr/bin/env bash
# Sets up, builds and starts the editor.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
# Configured as the test run builds the same tree (sources in batches), so
# that the editor started here is the one the tests ran.
"$top/scripts/build.sh" "$top/build" RelWithDebInfo -DVELMORA_UNITY=ON
exec "$top/build/bin/velmora-editor" "$@"
