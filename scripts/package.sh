#!/usr/bin/env bash
# Builds popuran's packages into dist/:
#
#   dist/popuran_<version>_<arch>.deb   the Linux build as a Debian package (Debian 12)
#   dist/popuran-<version>-win64.zip    the two Windows programs from the mingw-w64 cross build
#
# The Debian package comes from a Release build of its own (build/package-deb), compiled with the
# hardening flags Debian builds its packages with; the zip from the Windows cross build that
# scripts/windows-test.sh tests (build/windows, configured the same way). Both are laid out by
# the install rules (CPack). scripts/package-check.sh checks the packages as a user meets them. Needs what
# scripts/setup-debian.sh installs.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${JOBS:-$(nproc)}
mkdir -p dist

# package GENERATOR BUILD_DIR EXTENSION: builds the configured BUILD_DIR, lays it out with CPack's
# GENERATOR and copies the package into dist/; prints its path there.
package() {
  local generator=$1 build=$2 extension=$3 made
  cmake --build "$build" -j "$jobs" >&2
  (cd "$build" && cpack -G "$generator" -B "$root/$build/cpack" >/dev/null)
  made=$(find "$build/cpack" -maxdepth 1 -name "*.$extension" -print -quit)
  [[ -n $made ]] || { echo "package.sh: cpack wrote no .$extension" >&2; exit 1; }
  cp "$made" dist/
  echo "dist/$(basename "$made")"
}

echo "== Debian package"
deb_build=build/package-deb
# Debian's own flags for a package: stack protector, fortified functions, read-only relocations.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$deb_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPOPURAN_TESTS=OFF -DPOPURAN_DEBIAN_LAYOUT=ON -DPOPURAN_STATIC_CLI=OFF \
  -DCMAKE_STRIP="$root/packaging/debian-strip.sh" >/dev/null
deb=$(package DEB "$deb_build" deb)

echo "== Windows zip"
win_build=build/windows
cmake -S . -B "$win_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
zip=$(package ZIP "$win_build" zip)

echo "== dist"
for made in "$deb" "$zip"; do
  echo "$made ($(stat -c %s "$made") bytes)"
done
echo "-- $(basename "$deb"):"
dpkg-deb --info "$deb" | sed -n '/Package:/,$p'
dpkg-deb --contents "$deb" | awk '{print $1, $6}'
echo "-- $(basename "$zip"):"
unzip -l "$zip"
