#!/usr/bin/env bash
# Cross-builds the 64-bit Windows VST3 and CLAP in Release with mingw-w64, then packages them as
# an installer (.exe, built with NSIS) and a zip for copying by hand, in build/windows/dist.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh" $(cat "$root/tools/windows-packages.txt")

build="${TARVO_WINDOWS_BUILD_DIR:-$root/build/windows}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" --parallel "$(nproc)" --target TarvoQuelm_VST3 TarvoQuelm_CLAP

dist="$build/dist"
bash "$root/tools/package-windows.sh" "$build/TarvoQuelm_artefacts/Release" "$dist"
echo "Windows plug-ins, installer and zip: $dist"
ls -1 "$dist"
