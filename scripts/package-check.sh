#!/usr/bin/env bash
# Builds both packages (scripts/package.sh) and checks them as a user meets them, on Debian 12 as
# root:
#
# - the .deb: lintian finds nothing beyond what packaging/README.md justifies; it
#   installs with apt-get together with what it depends on; the installed programs pass
#   tests/install/install-check.sh (layout, versions, manual pages, desktop entry, metainfo, a
#   conversion that keeps its intermediate files in the cache folder) and the installed window
#   passes tests/qt/window-check.sh, bare and framed by a window manager in Japanese; then the
#   package is removed again and takes its files with it;
# - the zip: unpacked into a folder with a Japanese name, it holds the two programs and their
#   documents (the Windows readme in UTF-8 with CRLF line ends), and popuran-cli.exe answers
#   its version and runs its demo from there under wine.
#
# Needs what scripts/setup-debian.sh installs. Leaves screenshots in build/package-check/.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
out=$root/build/package-check
rm -rf "$out"
mkdir -p "$out"

bash scripts/package.sh

version=$(sed -n 's/^project(popuran VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
arch=$(dpkg --print-architecture)
deb=dist/popuran_${version}_$arch.deb
zip=dist/popuran-$version-win64.zip
for package in "$deb" "$zip"; do
  [[ -s $package ]] || { echo "package-check: $package is missing" >&2; exit 1; }
done

echo "== lintian"
# The tags packaging/README.md justifies, one per line after "lintian:"; none other may show.
justified=$(sed -n 's/^- lintian: `\([a-z0-9-]*\)`.*/\1/p' packaging/README.md | paste -sd, -)
lintian --info --display-info --fail-on error,warning,info ${justified:+--suppress-tags "$justified"} "$deb"
echo "lintian: clean (justified in packaging/README.md: ${justified:-none})"

echo "== the Debian package, installed"
export DEBIAN_FRONTEND=noninteractive
apt-get install -y "./$deb" >"$out/apt-install.log" 2>&1 ||
  { cat "$out/apt-install.log"; exit 1; }
installed=true
remove() {
  if $installed; then apt-get remove -y popuran >>"$out/apt-remove.log" 2>&1 || true; fi
}
trap remove EXIT
dpkg -L popuran >"$out/installed-files.txt"
bash tests/install/install-check.sh /usr "$version"
bash tests/qt/window-check.sh /usr/bin/popuran "$out/window"
bash tests/qt/window-check.sh --window-manager --lang ja_JP.UTF-8 /usr/bin/popuran "$out/window-desktop"

apt-get remove -y popuran >"$out/apt-remove.log" 2>&1 || { cat "$out/apt-remove.log"; exit 1; }
installed=false
left=()
while read -r file; do
  [[ -f $file ]] && left+=("$file")
done <"$out/installed-files.txt"
((${#left[@]} == 0)) || { echo "package-check: left after removal: ${left[*]}" >&2; exit 1; }
echo "the package installs, runs and is removed again"

echo "== the Windows zip, unpacked into a Japanese folder"
folder="$out/ダウンロード"
mkdir -p "$folder"
unzip -q "$zip" -d "$folder"
programs="$folder/popuran-$version-win64"
for file in popuran.exe popuran-cli.exe README-Windows.txt README.md LICENSE.txt CHANGELOG.md \
  THIRD-PARTY.txt; do
  [[ -s $programs/$file ]] || { echo "package-check: the zip lacks $file" >&2; exit 1; }
done
# The Windows readme as Notepad wants it: UTF-8 with a byte order mark, every line ending in CRLF.
readme=$programs/README-Windows.txt
[[ $(head -c 3 "$readme" | od -An -tx1 | tr -d ' ') == efbbbf ]] ||
  { echo "package-check: README-Windows.txt has no UTF-8 byte order mark" >&2; exit 1; }
if grep -q $'[^\r]$\|^$' "$readme" || [[ $(tail -c 2 "$readme" | od -An -tx1 | tr -d ' ') != 0d0a ]]; then
  echo "package-check: README-Windows.txt has lines that do not end in CRLF" >&2
  exit 1
fi
iconv -f UTF-8 -t UTF-16LE "$readme" >/dev/null ||
  { echo "package-check: README-Windows.txt is not UTF-8" >&2; exit 1; }

export WINEPREFIX=$out/wineprefix WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
export LANG=C.UTF-8
unset LC_ALL
xvfb_pid=
finish() {
  wineserver -k 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
  remove
}
trap finish EXIT
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 50); do [[ -s $display_file ]] && break; sleep 0.2; done
export DISPLAY=:$(tr -d '\n' <"$display_file")
rm -f "$display_file"
timeout 600 wineboot -i >/dev/null 2>&1 || true

cli_version=$(cd "$programs" && timeout 300 wine popuran-cli.exe --version | tr -d '\r')
[[ $cli_version == "popuran-cli $version" ]] ||
  { echo "package-check: popuran-cli.exe --version says '$cli_version'" >&2; exit 1; }
(cd "$programs" && timeout 300 wine popuran-cli.exe demo デモ >"$out/wine-demo.out" 2>&1) ||
  { cat "$out/wine-demo.out"; exit 1; }
for name in 001.BMP 002.BMP 003.BMP 000.NAD; do
  [[ -s "$programs/デモ/Kobitone/B/$name" ]] ||
    { echo "package-check: the demo under wine did not write $name" >&2; cat "$out/wine-demo.out"; exit 1; }
done
echo "popuran-cli.exe $version runs its demo from $programs"
echo "package-check: both packages pass"
