#!/usr/bin/env bash
# Builds both plug-ins in Release and installs them into ~/.vst3 and ~/.clap.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"

build="$root/build/release"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release
targets=(TarvoQuelm_VST3)
if grep -q "TarvoQuelm_CLAP" "$build/CMakeCache.txt" 2>/dev/null || [ -f "$root/clap/CMakeLists.txt" ]; then
  targets+=(TarvoQuelm_CLAP)
fi
cmake --build "$build" --parallel "$(nproc)" --target "${targets[@]}"

artefacts="$build/TarvoQuelm_artefacts/Release"
mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/TARVO Quelm.vst3"
cp -R "$artefacts/VST3/TARVO Quelm.vst3" "$HOME/.vst3/"
echo "Installed $HOME/.vst3/TARVO Quelm.vst3"

if [ -f "$artefacts/CLAP/TARVO Quelm.clap" ]; then
  mkdir -p "$HOME/.clap"
  cp "$artefacts/CLAP/TARVO Quelm.clap" "$HOME/.clap/"
  echo "Installed $HOME/.clap/TARVO Quelm.clap"
fi
