#!/usr/bin/env bash
# Writes a tree's measured test times as a seed for tests/durations/:
#   scripts/test-durations.sh build > tests/durations/normal.txt
# Every test of a second or more, by its own name and (for a tree whose
# tests run a suite at a time) summed by suite; the programs ctest runs
# itself (the desktop sessions) keep their own names only.
set -euo pipefail
data=${1:?a build tree}/Testing/Temporary/CTestCostData.txt
awk '
  $0 == "---" { exit }
  $1 ~ /\.\*$/ { next }
  {
    if ($3 >= 1.0) printf "%s 1 %.1f\n", $1, $3
    if (match($1, /^[A-Za-z_][A-Za-z0-9_\/]*\./)) {
      suite = substr($1, 1, RLENGTH - 1)
      if (suite !~ /^(EditorDesktop|RecorderDesktop|RegionFrameDesktop|Tsan)$/) sum[suite] += $3
    }
  }
  END { for (s in sum) if (sum[s] >= 1.0) printf "%s.* 1 %.1f\n", s, sum[s] }
' "$data" | sort -k3,3 -rn
