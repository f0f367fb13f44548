# Sourced by the desktop runs' sessions.  The kernel hands a pid out again
# once its count wraps, which a machine building and testing at once does
# within a run: a pid a run has waited for may since be another program's
# (another test's).  A run's clean-up signals only processes still its own:
# a child of this shell (not yet waited for), or a program with the run's
# private home.
signal_own() {
  local signal=$1 pid stat ppid
  shift
  for pid in "$@"; do
    [ -n "$pid" ] || continue
    stat=$(cat "/proc/$pid/stat" 2>/dev/null) || continue
    read -r _ ppid _ <<<"${stat##*) }"
    if [ "$ppid" = "$$" ] || { [ -n "${work:-}" ] && [[ "$HOME" == "$work"/* ]] &&
      tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -qxF "HOME=$HOME"; }; then
      kill "-$signal" "$pid" 2>/dev/null || true
    fi
  done
  return 0
}
