# What the comparisons with ImageMagick share; sourced by scripts/compare-*.sh after they set
# `runs` and `warmup` defaults. Sets root, build, cli, imagemagick and work (see the scripts'
# Environment notes), installs hyperfine and ImageMagick when missing (as root), and builds
# popuran-cli and the further targets named in compare_targets in build/bench, the same Release
# build as bench/scripts/bench.sh.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=$root/build/bench
imagemagick=/usr/bin/convert
script_name=$(basename "$0")

missing=()
command -v hyperfine >/dev/null || missing+=(hyperfine)
[ -x "$imagemagick" ] || missing+=(imagemagick)
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "$script_name: please install ${missing[*]}" >&2
    exit 1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
fi

# Building is quick when the build is up to date.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOPURAN_BENCH=ON \
  -DPOPURAN_TESTS=OFF -DPOPURAN_QT=OFF >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}" --target popuran-cli "${compare_targets[@]}" >/dev/null
cli=$build/src/cli/popuran-cli

if [ -n "${WORK:-}" ]; then
  work=$WORK
  mkdir -p "$work"
else
  work=$(mktemp -d "${TMPDIR:-/tmp}/popuran-compare-XXXXXX")
  trap 'rm -rf "$work"' EXIT
fi

# compare_times POPURAN_LABEL POPURAN_COMMAND IMAGEMAGICK_COMMAND POPURAN_OUT IMAGEMAGICK_OUT:
# one run of each first, so that a broken pipeline fails here and not inside the timing (each
# must have written its four files into its folder), then one hyperfine run of both, with the
# machine and its load, then both medians and their ratio.
compare_times() {
  local label=$1 popuran_cmd=$2 imagemagick_cmd=$3 popuran_out=$4 imagemagick_out=$5 f
  $popuran_cmd >/dev/null
  $imagemagick_cmd
  for f in 001.BMP 002.BMP 003.BMP 000.NAD; do [ -s "$popuran_out/$f" ]; done
  for f in 001.BMP 002.BMP 003.BMP 000.bmp; do [ -s "$imagemagick_out/$f" ]; done

  echo "# $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores;$(lscpu | sed -n 's/^Model name: *//p' | head -n 1 | sed 's/^/ /'); load before:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"
  hyperfine -N --style basic --warmup "$warmup" --runs "$runs" --export-json "$work/times.json" \
    -n popuran "$popuran_cmd" -n imagemagick "$imagemagick_cmd"
  echo "# load after:$(cut -d' ' -f1-3 /proc/loadavg | sed 's/^/ /')"
  # The medians in command order, in seconds.
  local medians
  mapfile -t medians < <(grep -o '"median": *[0-9.eE+-]*' "$work/times.json" | sed 's/.*: *//')
  awk -v p="${medians[0]}" -v m="${medians[1]}" -v label="$label" 'BEGIN {
    printf "%-40s %8.2f ms\n", label ", median:", p * 1000
    printf "%-40s %8.2f ms\n", "ImageMagick pipeline, median:", m * 1000
    printf "%-40s %8.1f x\n", "ratio (ImageMagick / popuran):", m / p
  }'
}
