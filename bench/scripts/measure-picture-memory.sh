#!/usr/bin/env bash
# Peak resident memory of popuran-cli nad and set on 8000 x 6000 PNG pictures, one with a
# transparent background and one on white (which keeps a bit per pixel for the background's
# flood), measured with /usr/bin/time -v. Builds in build/bench, as bench/scripts/bench.sh does
# (bench/scripts/compare-support.sh).
#
# Environment: WORK, a folder to work in (default: a new one under TMPDIR, removed afterwards).
set -euo pipefail
[ -x /usr/bin/time ] || { echo "measure-picture-memory.sh: please install time" >&2; exit 1; }
compare_targets=()
# The Release build and the work folder of the comparisons.
# shellcheck source=bench/scripts/compare-support.sh
source "$(dirname "$0")/compare-support.sh"

python3 "$root/bench/scripts/make-large-png.py" 8000 6000 "$work/transparent.png"
python3 "$root/bench/scripts/make-large-png.py" 8000 6000 "$work/white.png" opaque
peak() {
  /usr/bin/time -v "$@" 2>&1 >/dev/null | sed -n 's/.*Maximum resident set size (kbytes): //p'
}
for picture in transparent white; do
  p=$work/$picture.png
  printf '%-28s %6d KiB\n' "nad, $picture 8000x6000:" "$(peak "$cli" nad "$p" "$work/out.nad")"
  printf '%-28s %6d KiB\n' "set, $picture 8000x6000:" "$(peak "$cli" set "$p" "$p" "$p" "$p" "$work/B")"
done
