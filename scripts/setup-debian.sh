#!/usr/bin/env bash
# Installs what popuran needs to build, test and benchmark on Debian 12 (run as root).
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config git python3
  libgtest-dev libgmock-dev libbenchmark-dev   # tests and benchmarks
  libcli11-dev                                 # popuran-cli's command line
  libpng-dev                                   # the preview contact sheet
  libjpeg62-turbo-dev                          # reading JPEG pictures
  qt6-base-dev qt6-qpa-plugins                 # the window (xcb and offscreen platforms)
  qt6-translations-l10n                        # Qt's own dialogs in the desktop's language
  fonts-ipafont-gothic                         # metric-compatible stand-in for the window's font
  xvfb x11-utils xdotool imagemagick           # the real-window check and its screenshot
  fluxbox                                      # a window manager that frames it in that check
  clang-14 libclang-rt-14-dev                  # the fuzz targets
  valgrind                                     # instruction counts of the measurements
  hyperfine                                    # whole-process timing
  g++-mingw-w64-x86-64-posix mingw-w64-tools   # the Windows cross build
  wine wine64 locales                          # running the Windows build's tests
  lintian desktop-file-utils appstream man-db  # checking the packages as a user meets them
  unzip
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
