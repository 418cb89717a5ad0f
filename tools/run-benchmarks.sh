#!/usr/bin/env bash
# Installs what the benchmarks need (the peer compressor included), builds them in Release without
# sanitizers and runs the audio benchmark, or with "editor" first the window's. Other arguments go
# to the benchmark, for example
#   bash tools/run-benchmarks.sh --benchmark_filter='processBlock/HEAT/oversampling:1$|darc|headToHead'
#   bash tools/run-benchmarks.sh editor --benchmark_filter=presetScan
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-bench-deps.sh"

build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_BENCHMARKS=ON
target=tarvo_bench
if [ "${1:-}" = "editor" ]; then
  target=tarvo_editor_bench
  shift
fi
cmake --build "$build" --parallel "$(nproc)" --target "$target"
"$build/bench/$target" "$@"
