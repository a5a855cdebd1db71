#!/usr/bin/env bash
# Times the whole `popuran-cli convert` of the demo archive with every file on the disk (a folder
# under DISK, default build/) against the same command with every file in memory (/dev/shm),
# interleaved so that both see the same load, and prints both medians and their ratio. The gap is
# what waiting for the disk costs: the four outputs are synced as one set.
#
# Environment: ROUNDS (default 40) rounds of RUNS (default 3) runs of each command; CLI, the
# popuran-cli to time (default: a Release build in build/bench).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${ROUNDS:-40}
runs=${RUNS:-3}
command -v hyperfine >/dev/null || { echo "compare-disk-memory.sh: please install hyperfine" >&2; exit 1; }
if [ -z "${CLI:-}" ]; then
  cmake -S "$root" -B "$root/build/bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOPURAN_BENCH=ON \
    -DPOPURAN_TESTS=OFF -DPOPURAN_QT=OFF >/dev/null
  cmake --build "$root/build/bench" -j "${JOBS:-$(nproc)}" --target popuran-cli >/dev/null
  CLI=$root/build/bench/src/cli/popuran-cli
fi
disk=$(mktemp -d "${DISK:-$root/build}/popuran-disk-XXXXXX")
memory=$(mktemp -d /dev/shm/popuran-memory-XXXXXX)
trap 'rm -rf "$disk" "$memory"' EXIT
commands=()
for place in "$disk" "$memory"; do
  "$CLI" demo "$place/demo" >/dev/null
  mkdir -p "$place/work"
  commands+=("$CLI convert --yes --no-launch --work-dir $place/work $place/demo/TH2Data.000 $place/demo/Kobitone/Kobitone.exe")
done
for ((round = 0; round < rounds; round++)); do
  hyperfine -N -w 1 -r "$runs" --export-json "$disk/round-$round.json" "${commands[@]}" >/dev/null
done
python3 - "$disk" "$rounds" <<'PY'
import json, statistics, sys
folder, rounds = sys.argv[1], int(sys.argv[2])
times = [[], []]
for r in range(rounds):
    for i, result in enumerate(json.load(open(f"{folder}/round-{r}.json"))["results"]):
        times[i] += result["times"]
disk, memory = (statistics.median(t) * 1000 for t in times)
print(f"files on the disk: median {disk:.2f} ms over {len(times[0])} runs")
print(f"files in memory:   median {memory:.2f} ms over {len(times[1])} runs")
print(f"ratio: {disk / memory:.2f}")
PY
