#!/usr/bin/env bash
# Draws four example pictures of a character with ImageMagick (two PNGs with transparency, a
# JPEG on white, a PNG of the face), makes a character set from them with popuran-cli set and
# draws its contact sheet: the picture in the README, docs/own-pictures.png.
#
# usage: make-example-set.sh POPURAN_CLI [OUT_DIR]   (OUT_DIR default: a new temporary folder)
set -euo pipefail
cli=$1
out=${2:-$(mktemp -d "${TMPDIR:-/tmp}/popuran-example-XXXXXX")}
mkdir -p "$out"
cd "$out"
draw() { convert "$@"; }
skin=(-fill '#f4c8a0' -stroke '#402020')
draw -size 600x800 xc:none "${skin[@]}" -strokewidth 4 -draw "circle 300,260 300,420" \
  -fill '#3060c0' -draw "roundrectangle 180,420 420,760 40,40" -fill '#202020' -stroke none \
  -draw "circle 250,240 250,256" -draw "circle 350,240 350,256" PNG32:pose1.png
draw -size 600x800 xc:none "${skin[@]}" -strokewidth 4 -draw "circle 330,240 330,400" \
  -fill '#c03060' -draw "roundrectangle 200,400 460,760 40,40" -fill '#202020' -stroke none \
  -draw "circle 290,220 290,234" -draw "circle 370,220 370,234" PNG32:pose2.png
draw -size 1200x900 xc:white "${skin[@]}" -strokewidth 5 -draw "circle 600,330 600,500" \
  -fill '#40a060' -draw "roundrectangle 470,500 730,860 40,40" -quality 88 pose3.jpg
draw -size 800x800 xc:none "${skin[@]}" -strokewidth 5 -draw "circle 400,360 400,600" \
  -fill '#202020' -stroke none -draw "circle 330,330 330,352" -draw "circle 470,330 470,352" \
  -fill '#e04040' -draw "ellipse 400,450 60,25 0,180" PNG32:face.png
# The JPEG's white is not one exact colour: a tolerance takes in its noise.
"$cli" set --tolerance 40 pose1.png pose2.png pose3.jpg face.png B
"$cli" preview B own-pictures.png
echo "$out/own-pictures.png"
