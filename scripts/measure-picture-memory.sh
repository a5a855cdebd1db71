#!/usr/bin/env bash
# Peak resident memory of popuran-cli nad and set on 8000 x 6000 PNG pictures, one with a
# transparent background and one on white (which keeps a bit per pixel for the background's
# flood), measured with /usr/bin/time -v. Builds in build/bench, as scripts/bench.sh does.
#
# Environment: WORK, a folder to work in (default: a new one under TMPDIR, removed afterwards).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
[ -x /usr/bin/time ] || { echo "measure-picture-memory.sh: please install time" >&2; exit 1; }
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOPURAN_BENCH=ON \
  -DPOPURAN_TESTS=OFF -DPOPURAN_QT=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target popuran-cli >/dev/null
cli=$build/src/cli/popuran-cli
if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/popuran-memory-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

python3 "$root/scripts/make-large-png.py" 8000 6000 "$work/transparent.png"
python3 "$root/scripts/make-large-png.py" 8000 6000 "$work/white.png" opaque
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
for picture in transparent white; do
  p=$work/$picture.png
  printf '%-28s %6d KiB\n' "nad, $picture 8000x6000:" "$(peak "$cli" nad "$p" "$work/out.nad")"
  printf '%-28s %6d KiB\n' "set, $picture 8000x6000:" "$(peak "$cli" set "$p" "$p" "$p" "$p" "$work/B")"
done
