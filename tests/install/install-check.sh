#!/usr/bin/env bash
# Checks an installation of popuran as a user meets it: everything in its place under PREFIX,
# both programs answering --version with VERSION (the window program without a display), the
# manual pages readable by man, the desktop entry and the metainfo valid where their checkers are
# installed, and a conversion by the installed popuran-cli keeping its intermediate files in the
# user's cache folder, not beside the program.
#
# usage: install-check.sh PREFIX VERSION
set -euo pipefail
if [[ $# -ne 2 ]]; then
  echo "usage: $0 PREFIX VERSION" >&2
  exit 2
fi
prefix=$1
version=$2
fail() {
  echo "install-check: $*" >&2
  exit 1
}

# The window program's name on the desktop: its metainfo file, the one that provides the
# program, is named by it.
mapfile -t metainfo < <(grep -l '<binary>popuran</binary>' "$prefix"/share/metainfo/*.metainfo.xml)
[[ ${#metainfo[@]} -eq 1 ]] || fail "no single metainfo file for popuran in $prefix/share/metainfo"
id=$(basename "${metainfo[0]}" .metainfo.xml)

expected=(
  bin/popuran bin/popuran-cli
  share/man/man1/popuran.1.gz share/man/man1/popuran-cli.1.gz
  "share/applications/$id.desktop"
  "share/icons/hicolor/scalable/apps/$id.svg"
  share/doc/popuran/README.md share/doc/popuran/CHANGELOG.md
)
for size in 16 32 48 64 128 256; do expected+=("share/icons/hicolor/${size}x$size/apps/$id.png"); done
for file in "${expected[@]}"; do
  [[ -s $prefix/$file ]] || fail "$prefix/$file is missing"
done
# The licence: as it is, or in a Debian package's copyright file.
[[ -s $prefix/share/doc/popuran/LICENSE || -s $prefix/share/doc/popuran/copyright ]] ||
  fail "no licence in $prefix/share/doc/popuran"

# Versions, the window program's without a display.
[[ $("$prefix/bin/popuran-cli" --version) == "popuran-cli $version" ]] ||
  fail "popuran-cli --version says '$("$prefix/bin/popuran-cli" --version)'"
window_version=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$prefix/bin/popuran" --version) ||
  fail "popuran --version failed without a display"
[[ $window_version == "popuran $version" ]] || fail "popuran --version says '$window_version'"

# The manual pages as man shows them: no warnings, and each names its program.
for page in popuran popuran-cli; do
  file=$prefix/share/man/man1/$page.1.gz
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$file" 2>&1 >/dev/null) ||
    fail "man cannot show $file"
  [[ -z $warnings ]] || fail "man warns about $file: $warnings"
  LC_ALL=C.UTF-8 MANWIDTH=80 man -l "$file" 2>/dev/null | grep -q "^NAME" ||
    fail "$file has no NAME section"
done

# The desktop entry and the metainfo, where their checkers are installed. The component ID is
# the program's plain name, not a reverse domain name: the project has no domain to name it by.
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$prefix/share/applications/$id.desktop" | grep -v '^[^:]*: hint:' || true
  desktop-file-validate "$prefix/share/applications/$id.desktop" >/dev/null ||
    fail "the desktop entry is not valid"
else
  echo "install-check: desktop-file-validate missing, the desktop entry is not checked"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net --override=cid-desktopapp-is-not-rdns=info "${metainfo[0]}" ||
    fail "the metainfo is not valid"
else
  echo "install-check: appstreamcli missing, the metainfo is not checked"
fi

# A conversion without --work-dir: the intermediate files go into the cache folder.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
ls -A "$prefix/bin" >"$scratch/bin-before"
(cd "$scratch" && "$prefix/bin/popuran-cli" demo demo >demo.out) || fail "popuran-cli demo failed"
(cd "$scratch" && XDG_CACHE_HOME=$scratch/cache "$prefix/bin/popuran-cli" convert --yes \
  --no-launch demo/TH2Data.000 demo/Kobitone/Kobitone.exe >convert.out) ||
  fail "popuran-cli convert failed: $(cat "$scratch/convert.out")"
ls -A "$prefix/bin" >"$scratch/bin-after"
diff -u "$scratch/bin-before" "$scratch/bin-after" ||
  fail "the conversion left files in $prefix/bin"
intermediate=$(find "$scratch/cache/popuran" -name '*.bmp' 2>/dev/null | wc -l)
[[ $intermediate -gt 0 ]] || fail "no intermediate files in the cache folder $scratch/cache/popuran"
for name in 001.BMP 002.BMP 003.BMP 000.NAD; do
  [[ -s $scratch/demo/Kobitone/B/$name ]] || fail "the conversion did not write $name"
done

echo "install-check: $prefix holds popuran $version; intermediate files in the cache folder"
