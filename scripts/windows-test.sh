#!/usr/bin/env bash
# Cross-builds popuran for 64-bit Windows with mingw-w64 into build/windows and tests it under
# wine: every unit test (ctest, through the toolchain's emulator), the command line's demo and
# convert on Japanese folder names with outputs compared byte for byte to the Linux build's (the
# demo's preview picture by its pixels), set and nad on PNG pictures likewise, and the native
# window at 96 and 192 DPI, with a screenshot of each (tests/win32/windows-dpi-check.sh).
#
# Installs nothing. Needs: g++-mingw-w64-x86-64-posix, wine, wine64, xvfb, imagemagick, locales,
# fonts-ipafont-gothic, libgtest-dev, cmake, ninja-build (and the Linux build's own packages
# for the reference outputs). The Japanese caption of the screenshot also uses the IPA font,
# in place of wine's Tahoma.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$root/build/windows
jobs=${JOBS:-$(nproc)}

for tool in x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-windres wine wineserver Xvfb \
  import identify convert localedef iconv cmake ninja sha256sum; do
  command -v "$tool" >/dev/null || { echo "windows-test: $tool is missing" >&2; exit 1; }
done

# --- cross build ----------------------------------------------------------------------------
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
  -DCMAKE_BUILD_TYPE=Release
timeout 3000 cmake --build "$build" -j "$jobs"

# --- wine: a prefix of our own, Japanese locale and font --------------------------------------
export WINEPREFIX=$build/wineprefix WINEARCH=win64 WINEDEBUG=-all
# No prompts to install Mono or Gecko: nothing here needs them.
export WINEDLLOVERRIDES="mscoree,mshtml="
# A Japanese locale made into the build folder, so wine knows the text's encoding and Japanese
# font names without a system-wide locale.
if [[ ! -e $build/locale/ja_JP.UTF-8/LC_CTYPE ]]; then
  mkdir -p "$build/locale"
  localedef -i ja_JP -f UTF-8 "$build/locale/ja_JP.UTF-8" || test -e "$build/locale/ja_JP.UTF-8/LC_CTYPE"
fi
export LOCPATH=$build/locale LANG=ja_JP.UTF-8
unset LC_ALL

xvfb_pid=
cleanup() {
  wineserver -k 2>/dev/null || true
  if [[ -n $xvfb_pid ]]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

# The window tests need a display: a virtual one on a free number, large enough for the window
# at 200 % (the DPI check below uses it too: wine's desktop stays on the display it started on).
# shellcheck source=tests/win32/virtual-display.sh
source tests/win32/virtual-display.sh
start_virtual_display 1800x1100 windows-test

# One wine server for every test (starting one per program is slow), then the prefix.
mkdir -p "$WINEPREFIX"
wineserver -p
timeout 600 wineboot -i >/dev/null 2>&1 || timeout 600 wineboot -u >/dev/null 2>&1
# The window's font "ＭＳ Ｐゴシック" is drawn with IPAPGothic (metric-compatible). A .reg file in
# UTF-16 keeps the Japanese names intact whatever the shell's encoding.
{
  printf '\xff\xfe'
  printf '%s\r\n' 'Windows Registry Editor Version 5.00' '' \
    '[HKEY_CURRENT_USER\Software\Wine\Fonts\Replacements]' \
    '"ＭＳ Ｐゴシック"="IPAPGothic"' '"ＭＳ ゴシック"="IPAGothic"' \
    '"ＭＳ ＵＩ Gothic"="IPAPGothic"' '"Tahoma"="IPAPGothic"' '' | iconv -f UTF-8 -t UTF-16LE
} >"$build/fonts.reg"
timeout 120 wine regedit /s "$(winepath -w "$build/fonts.reg" 2>/dev/null)"

# --- unit tests -------------------------------------------------------------------------------
# Now and then wine fails to start a test program at all (no output, a failure in a hundredth
# of a second); such a test gets up to two more tries. A test that fails for a reason of its own
# fails each time, and so fails here.
timeout 2400 ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 300 \
  --repeat until-pass:3

# --- the command line on Japanese paths, against the Linux build ------------------------------
linux_cli=$root/build/release/src/cli/popuran-cli
if [[ ! -x $linux_cli ]]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build build/release -j "$jobs" --target popuran-cli
fi
check=$build/cli-check
rm -rf "$check"
mkdir -p "$check/windows" "$check/linux"
demo_dir="デモ/こびと"
(cd "$check/windows" && timeout 600 wine "$build/src/cli/popuran-cli.exe" demo "$demo_dir" \
  >demo.out)
(cd "$check/linux" && timeout 600 "$linux_cli" demo "$demo_dir" >demo.out)
# Every file of the demo (archive, stand-in companion, intermediate and output files); the
# preview is written by another PNG encoder on Windows, so its pixels are compared instead.
digests() { (cd "$1" && find . -type f ! -name preview.png -print0 | LC_ALL=C sort -z |
  xargs -0 sha256sum); }
digests "$check/windows/$demo_dir" >"$check/windows.sha256"
digests "$check/linux/$demo_dir" >"$check/linux.sha256"
diff -u "$check/linux.sha256" "$check/windows.sha256"
[[ $(wc -l <"$check/windows.sha256") -ge 11 ]]
pixels() { convert "$1" -depth 8 rgba:- | sha256sum | cut -d' ' -f1; }
[[ $(pixels "$check/windows/$demo_dir/preview.png") == $(pixels "$check/linux/$demo_dir/preview.png") ]]

# convert with the archive and the companion in Japanese folders given as arguments.
archive=$check/windows/アーカイブ
companion=$check/windows/窓辺のこびと
mkdir -p "$archive" "$companion"
cp "$check/windows/$demo_dir/TH2Data.000" "$check/windows/$demo_dir/TH2Data.001" "$archive/"
cp "$check/windows/$demo_dir/Kobitone/Kobitone.exe" "$companion/"
mkdir -p "$check/windows/作業"
(cd "$check/windows" && timeout 600 wine "$build/src/cli/popuran-cli.exe" convert --yes \
  --no-launch --work-dir 作業 アーカイブ/TH2Data.000 窓辺のこびと/Kobitone.exe >convert.out)
for name in 001.BMP 002.BMP 003.BMP 000.NAD; do
  cmp "$companion/B/$name" "$check/linux/$demo_dir/Kobitone/B/$name"
done
grep -q "成功した模様です" "$check/windows/convert.out"
echo "windows-test: demo and convert outputs match the Linux build byte for byte"

# --- the user's own PNG pictures, against the Linux build -------------------------------------
# set and nad on PNG pictures of several kinds, read by the system's decoder on Windows and by
# libpng on Linux: the outputs must be the same bytes. Gradients give the 16-bit pictures
# samples whose rounding to 8 bits matters; the background is transparent in some pictures and
# a flat colour in the others.
pictures=$check/pictures
mkdir -p "$pictures"
figure=(-fill '#c04080' -draw 'circle 150,150 150,60' -fill '#2060a0' -draw 'rectangle 120,40 180,260')
# RGBA, 8 bits, transparent background.
convert -size 300x300 xc:none "${figure[@]}" PNG32:"$pictures/pose1.png"
# RGB, 16 bits, no alpha: a flat background and a gradient figure.
convert -size 260x340 xc:'#f0e8d0' \( -size 120x200 gradient:'#102030-#e0c0a0' \) \
  -geometry +70+70 -composite -depth 16 PNG48:"$pictures/pose2.png"
# A palette with tRNS, interlaced.
convert -size 240x200 xc:none "${figure[@]}" -colors 12 -interlace PNG PNG8:"$pictures/pose3.png"
# Grey and alpha, 16 bits: a gradient figure on a transparent background.
convert -size 200x260 xc:none \( -size 100x180 gradient:'#303030-#f0f0f0' \) -geometry +50+40 \
  -composite -colorspace Gray -depth 16 -define png:color-type=4 -define png:bit-depth=16 \
  PNG:"$pictures/character.png"
for side in windows linux; do mkdir -p "$check/$side/set"; done
(cd "$check" && timeout 600 wine "$build/src/cli/popuran-cli.exe" set pictures/pose1.png \
  pictures/pose2.png pictures/pose3.png pictures/character.png windows/set >/dev/null)
(cd "$check" && "$linux_cli" set pictures/pose1.png pictures/pose2.png pictures/pose3.png \
  pictures/character.png linux/set >/dev/null)
for name in 001.BMP 002.BMP 003.BMP 000.NAD; do
  cmp "$check/windows/set/$name" "$check/linux/set/$name"
done
for picture in pose1 pose2 pose3 character; do
  (cd "$check" && timeout 600 wine "$build/src/cli/popuran-cli.exe" nad "pictures/$picture.png" \
    "windows/$picture.nad" >/dev/null)
  (cd "$check" && "$linux_cli" nad "pictures/$picture.png" "linux/$picture.nad" >/dev/null)
  cmp "$check/windows/$picture.nad" "$check/linux/$picture.nad"
done
echo "windows-test: set and nad on PNG pictures match the Linux build byte for byte"

# --- the window at 96 and 192 DPI -------------------------------------------------------------
bash tests/win32/windows-dpi-check.sh "$build"
