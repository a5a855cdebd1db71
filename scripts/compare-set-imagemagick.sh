#!/usr/bin/env bash
# Times `popuran-cli set` on four 1000 x 1000 PNG pictures with transparent backgrounds against
# the same job done with ImageMagick, in one hyperfine run, and prints both medians and their
# ratio.
#
# The ImageMagick side does for each picture what set does: trim to the figure, fit it into the
# square with a margin, box-filter resize, background to lime, 24-bit BMP output; the fourth
# picture is 200 x 200 and reduced with -colors 256 to an uncompressed 8-bit BMP (the character
# file's picture).
#
# Environment: RUNS (default 20) and WARMUP (default 2) for hyperfine; WORK, a folder to work in
# (default: a new one under TMPDIR, removed afterwards). Builds in build/bench.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build/bench
runs=${RUNS:-20}
warmup=${WARMUP:-2}
imagemagick=/usr/bin/convert

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x "$imagemagick" ] || missing+=(imagemagick)
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "compare-set-imagemagick.sh: please install ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOPURAN_BENCH=ON \
  -DPOPURAN_TESTS=OFF -DPOPURAN_QT=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target popuran-cli >/dev/null
cli=$build/src/cli/popuran-cli

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/popuran-compare-set-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

# Four figures on transparent 1000 x 1000 canvases, each in another place and of another size,
# with a half-transparent edge.
mkdir -p "$work/in" "$work/popuran" "$work/imagemagick"
i=0
for figure in "300,420 300,700" "520,500 520,880" "610,380 610,560" "480,520 480,900"; do
  i=$((i + 1))
  "$imagemagick" -size 1000x1000 xc:none -fill '#c04080' -stroke '#20101080' -strokewidth 6 \
    -draw "circle ${figure% *} ${figure#* }" -draw "rectangle 100,100 160,130" \
    -depth 8 PNG32:"$work/in/pose$i.png"
done

in=$work/in out=$work/imagemagick
cat >"$work/imagemagick.sh" <<SCRIPT
set -e
for n in 1 2 3; do
  $imagemagick $in/pose\$n.png -trim +repage -filter Box -resize 150x150 -background none \
    -gravity center -extent 160x160 -background lime -flatten -type TrueColor \
    BMP3:$out/00\$n.BMP
done
$imagemagick $in/pose4.png -trim +repage -filter Box -resize 188x188 -background none \
  -gravity center -extent 200x200 -background lime -flatten -colors 256 -type Palette \
  -compress None BMP3:$out/000.bmp
SCRIPT

hyperfine --runs "$runs" --warmup "$warmup" --export-json "$work/hyperfine.json" \
  -n popuran "$cli set $in/pose1.png $in/pose2.png $in/pose3.png $in/pose4.png $work/popuran" \
  -n imagemagick "bash $work/imagemagick.sh"

python3 - "$work/hyperfine.json" <<'PY'
import json, sys
results = {r["command"]: r for r in json.load(open(sys.argv[1]))["results"]}
p, m = results["popuran"]["median"], results["imagemagick"]["median"]
print(f"median: popuran set {p * 1000:.1f} ms, ImageMagick {m * 1000:.1f} ms: {m / p:.1f} x faster")
PY
