#!/usr/bin/env bash
# Folds what the fuzzers found into the committed corpus and minimises it again: for every target,
# a small set of inputs out of fuzz/corpus/<target>, the seeds and BUILD_DIR/corpus/<target> that
# reaches every edge of the code they reach together (libFuzzer's -set_cover_merge=1; with
# -use_counters=0 how often an edge runs does not count, which keeps the set to a few dozen
# inputs) replaces fuzz/corpus/<target>. Inputs that once made a target fail (crash-*, leak-*, timeout-*, oom-*,
# slow-unit-*) are kept whatever they cover: they are the regression tests of their faults; so
# are hand-made seeds (seed-*), which show each kind of input the target takes.
#
#   scripts/fuzz.sh 300 && fuzz/fuzz-minimise.sh [BUILD_DIR [TARGET...]]
#
# BUILD_DIR defaults to build/fuzz and must hold the targets and seeds of a scripts/fuzz.sh run;
# the targets default to all of them.
# A finding from BUILD_DIR/findings/<target>/ is added by hand once its fault is fixed:
#   cp build/fuzz/findings/archive/crash-<hash> fuzz/corpus/archive/
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/fuzz}
targets=(archive bitmap nad_inspect scale_quantize picture)
if (($# > 1)); then targets=("${@:2}"); fi

if [[ -z "${TMPDIR:-}" && -d /dev/shm && -w /dev/shm ]]; then export TMPDIR=/dev/shm; fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:allocator_may_return_null=0}
for target in "${targets[@]}"; do
  fuzzer=$build/fuzz/fuzz_$target
  [[ -x $fuzzer && -d $build/seeds/$target ]] || { echo "run scripts/fuzz.sh first" >&2; exit 1; }
  committed=fuzz/corpus/$target
  merged=$(mktemp -d)
  mkdir -p "$committed" "$build/corpus/$target"
  "$fuzzer" -set_cover_merge=1 -use_counters=0 -timeout=20 -rss_limit_mb=2048 "$merged" "$committed" \
    "$build/seeds/$target" "$build/corpus/$target" 2>"$build/minimise_$target.log"
  find "$committed" -maxdepth 1 -type f \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \
    -o -name 'slow-unit-*' -o -name 'seed-*' \) -exec cp {} "$merged/" \;
  rm -rf "$committed"
  mkdir -p "$committed"
  cp "$merged"/* "$committed/"
  rm -rf "$merged"
  echo "$target: $(find "$committed" -type f | wc -l) inputs, $(du -sh "$committed" | cut -f1)"
done
