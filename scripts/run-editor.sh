#!/usr/bin/env bash
# Sets up, builds what the editor needs and starts it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
"$top/scripts/setup.sh"
# The editor and what it loads or starts beside itself: the picture
# plug-ins and their isolated decoder, the artwork made at build time, the
# screen recorder with its capture library, the sound-recording library and
# the lens database; no test program and no benchmark.
export VELMORA_BUILD_TARGETS="velmora-editor velmora_plugins skin_artwork profile_artwork library_clips snapshot_sound
  velmora-recorder capture mervox vistrel"
# Configured as the test run builds the same tree (sources in batches), so
# that the editor started here is the one the tests ran.
"$top/scripts/build.sh" "$top/build" RelWithDebInfo -DVELMORA_UNITY=ON
exec "$top/build/bin/velmora-editor" "$@"
