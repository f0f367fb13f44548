# Sourced first by a recorder run: skips it (77) when one of the tools in
# needed_tools is missing, and runs the script again on a private X display
# (of display_size, 1280x720 unless set) when it is not on one yet.
for tool in "${needed_tools[@]}"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "skipped: $tool is not installed"
    exit 77
  fi
done
if [ -z "${VELMORA_DESKTOP_RUN:-}" ]; then
  export VELMORA_DESKTOP_RUN=1
  exec bash "$(dirname "${BASH_SOURCE[0]}")/../../common/private-display.sh" "${display_size:-1280x720}" bash "$0" "$@"
fi
