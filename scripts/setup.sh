#!/usr/bin/env bash
# Installs everything the suite needs to build, run and test on Debian 12.
# Safe to run again; needs root (or sudo) and no terminal.
set -euo pipefail

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # a linker that links the big test programs in seconds
  mold
  # a compiler cache: build.sh uses it when installed, and a tree built
  # again (a fresh clone, another worktree) is mostly its hits
  ccache
  # Qt 6
  qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libgl-dev
  # the window toolkit's own texts in the six languages of the program
  qt6-translations-l10n
  # formats and media
  libjsoncpp-dev libxml2-dev libsdl2-dev
  libjpeg62-turbo-dev libpng-dev libwebp-dev libtiff-dev libgif-dev libheif-dev
  libavcodec-dev libavformat-dev libavfilter-dev libavutil-dev libswscale-dev libswresample-dev
  # tests, fixtures and benchmarks
  libgtest-dev libgmock-dev libbenchmark-dev ffmpeg xvfb xauth
  # the end-to-end run of the editor: X11 input over XTEST, and the saved project read back
  xdotool jq
  # a small window manager for the desktop runs that move, size and place windows
  openbox
  # the timeline benchmark's reference composer
  melt
  # sound inputs and the private sound server their tests start
  libpulse-dev pulseaudio pulseaudio-utils
  # the frame-conversion test runs under memcheck
  valgrind
  # the preview stress test writes every thread's stack when a round hangs
  gdb
  # the optional fuzz targets (-DVELMORA_FUZZ=ON with clang++)
  clang
  # the ThreadSanitizer build's OpenMP: LLVM's runtime and its sanitizer tool
  libomp-14-dev
  # fonts the skin draws with (Tahoma and Arial metrics)
  fonts-liberation fonts-wine
  # the recorder's global hotkeys (X key grabs) and their tests (XTest presses)
  libxcb1-dev x11proto-dev libxcb-xtest0-dev
  # the region frame's test reads its window shape from the X server
  libxcb-shape0-dev
  # screen capture: shared-memory copies, the pointer image, the monitor list
  libxcb-shm0-dev libxcb-xfixes0-dev libxcb-randr0-dev
  # the recorder holds the screen saver off per process (the X server's suspension)
  libxss-dev libx11-dev
  # text measuring: Liberation Sans stands for "Arial", DejaVu Sans is the fallback
  fonts-liberation2 fonts-dejavu
  # a decimal-comma locale for the tests of stored number formats
  locales
  # zipped projects and content packs (read with libzip, written with zlib
  # and libdeflate's checksum); uploads over HTTPS
  libzip-dev zlib1g-dev libdeflate-dev libcurl4-openssl-dev
  # a second reader the archive tests check our zip files with
  unzip
  # the HTTPS tests make their certificate at test time
  openssl
  # the tests' private message bus (launcher progress), and the desktop
  # secret store the sign-in tokens go to, with a keyring the test starts
  dbus-daemon libsecret-1-0 gnome-keyring
  # raw photos: the raw decoder, colour profiles, lens corrections, XMP side files
  libraw-dev libraw-bin liblcms2-dev liblensfun-dev libexempi-dev
  # the colour-managed reference the stills' profile conversion is compared with
  imagemagick
)

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update </dev/null
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
fi

# The number-format tests run under de_DE.UTF-8 (a decimal comma).
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  "${sudo_cmd[@]}" sed -i 's/^# *\(de_DE\.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^de_DE\.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen </dev/null
fi
