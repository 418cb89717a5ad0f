#!/usr/bin/env bash
# Cross-builds the audio benchmark for 64-bit Windows in Release and runs it under Wine, beside
# the Linux one (tools/run-benchmarks.sh). The peer compressor is a Linux plug-in: its runs report
# themselves skipped here. Arguments go to the benchmark, for example
#   bash tools/run-windows-benchmarks.sh --benchmark_filter='processBlock/HEAT'
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/wine-common.sh"
bash "$root/tools/install-deps.sh" $(cat "$root/tools/windows-packages.txt")

build="$root/build/windows-bench"
bash "$root/tools/windows-third-party.sh" "$build/third-party" benchmark
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_BENCHMARKS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_PREFIX_PATH="$build/third-party"
cmake --build "$build" --parallel "$(nproc)" --target tarvo_bench

export TARVO_WINEPREFIX="$build/wineprefix"
if [ ! -f "$TARVO_WINEPREFIX/system.reg" ]; then
  WINEPREFIX="$TARVO_WINEPREFIX" WINEDEBUG=-all "${fixed_layout[@]}" wineboot -i >/dev/null 2>&1
  WINEPREFIX="$TARVO_WINEPREFIX" wineserver -w
fi
bash "$root/tools/wine-run.sh" "$build/bench/tarvo_bench.exe" "$@"
