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

echo "== Debian package"
deb_build=build/package-deb
# Debian's own flags for a package: stack protector, fortified functions, read-only relocations.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
  LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
  cmake -S . -B "$deb_build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DPOPURAN_TESTS=OFF -DPOPURAN_DEBIAN_LAYOUT=ON -DPOPURAN_STATIC_CLI=OFF \
  -DCMAKE_STRIP="$root/packaging/debian-strip.sh" >/dev/null
cmake --build "$deb_build" -j "$jobs"
(cd "$deb_build" && cpack -G DEB -B "$root/$deb_build/cpack" >/dev/null)
deb=$(find "$deb_build/cpack" -maxdepth 1 -name '*.deb' -print -quit)
[[ -n $deb ]] || { echo "package.sh: cpack wrote no .deb" >&2; exit 1; }
cp "$deb" dist/

echo "== Windows zip"
win_build=build/windows
cmake -S . -B "$win_build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$win_build" -j "$jobs"
(cd "$win_build" && cpack -G ZIP -B "$root/$win_build/cpack" >/dev/null)
zip=$(find "$win_build/cpack" -maxdepth 1 -name '*.zip' -print -quit)
[[ -n $zip ]] || { echo "package.sh: cpack wrote no .zip" >&2; exit 1; }
cp "$zip" dist/

echo "== dist"
for package in "dist/$(basename "$deb")" "dist/$(basename "$zip")"; do
  echo "$package ($(stat -c %s "$package") bytes)"
done
echo "-- $(basename "$deb"):"
dpkg-deb --info "dist/$(basename "$deb")" | sed -n '/Package:/,$p'
dpkg-deb --contents "dist/$(basename "$deb")" | awk '{print $1, $6}'
echo "-- $(basename "$zip"):"
unzip -l "dist/$(basename "$zip")"
