#!/usr/bin/env bash
# Runs a command on an X display of its own and ends the server after it.
#   private-display.sh WIDTHxHEIGHT command [arguments...]
# The server picks a free display itself and names it once it accepts
# connections, so sessions started together never race for a number or
# start their programs before the server listens. Exits with the command's
# status; 1 with the server's own words when the server does not come up.
set -uo pipefail

size=$1
shift

log=$(mktemp)
number_file=$(mktemp)
# -noreset: the server does not reset when its last client goes, as it
# otherwise does between two programs a run starts one after the other.
Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp -noreset 3>"$number_file" 2>"$log" &
server=$!
end_server() {
  kill "$server" 2>/dev/null || true
  wait "$server" 2>/dev/null || true
  rm -f "$log" "$number_file"
}
trap end_server EXIT

number=
for _ in $(seq 1 300); do
  # Only a whole line: the number is written with its newline at once.
  if [ "$(wc -l <"$number_file")" -ge 1 ]; then
    number=$(head -n 1 "$number_file")
    break
  fi
  kill -0 "$server" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$number" ]; then
  echo "FAILED: the X server did not come up:" >&2
  cat "$log" >&2
  exit 1
fi

export DISPLAY=":$number"
unset XAUTHORITY
"$@"
status=$?
# A failed run says whether its own server (on the display it picked,
# which no other run holds) was still there and what it said.
if [ "$status" -ne 0 ] && [ "$status" -ne 77 ]; then
  if kill -0 "$server" 2>/dev/null; then
    echo "this run's own X server on $DISPLAY was still up when the run failed" >&2
  else
    echo "this run's own X server on $DISPLAY had ended before the run failed" >&2
  fi
  cat "$log" >&2
fi
exit "$status"
