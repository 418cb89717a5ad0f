#!/usr/bin/env bash
# Installs what the benchmarks need (the peer compressor included), builds them in Release without
# sanitizers and runs the audio benchmark. Arguments go to the benchmark, for example
#   bash tools/run-benchmarks.sh --benchmark_filter='processBlock/HEAT/oversampling:1$|darc|headToHead'
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-bench-deps.sh"

build="$root/build/bench"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_BENCHMARKS=ON
cmake --build "$build" --parallel "$(nproc)" --target tarvo_bench
"$build/bench/tarvo_bench" "$@"
