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
runs=${RUNS:-20}
warmup=${WARMUP:-2}
compare_targets=()
# shellcheck source=bench/scripts/compare-support.sh
source "$(dirname "$0")/compare-support.sh"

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

popuran_cmd="$cli set $in/pose1.png $in/pose2.png $in/pose3.png $in/pose4.png $work/popuran"
imagemagick_cmd="bash $work/imagemagick.sh"

compare_times "popuran set (whole process)" "$popuran_cmd" "$imagemagick_cmd" \
  "$work/popuran" "$work/imagemagick"
