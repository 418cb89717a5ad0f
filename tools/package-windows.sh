#!/usr/bin/env bash
# Packages a Windows build's VST3 and CLAP as an installer (.exe, NSIS) and a zip for copying by
# hand.
#
#   bash tools/package-windows.sh ARTEFACTS_DIR DIST_DIR
#
# ARTEFACTS_DIR is a build's TarvoQuelm_artefacts/<config> folder (it holds VST3/ and CLAP/).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
artefacts="$(cd "$1" && pwd)"
dist="$2"

version="$(sed -n 's/^project(TarvoQuelm VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
vst3_bundle="$artefacts/VST3/TARVO Quelm.vst3"
clap_module="$artefacts/CLAP/TARVO Quelm.clap"
mkdir -p "$dist"
dist="$(cd "$dist" && pwd)"
zip_file="$dist/TARVO-Quelm-$version-Windows-x64.zip"
installer="$dist/TARVO-Quelm-$version-Windows-x64-Setup.exe"
rm -f "$zip_file" "$installer"

# The zip holds the two plug-ins as they go into Common Files\VST3 and Common Files\CLAP.
staging="$(mktemp -d)"
trap 'rm -rf "$staging"' EXIT
mkdir -p "$staging/VST3" "$staging/CLAP"
cp -R "$vst3_bundle" "$staging/VST3/"
cp "$clap_module" "$staging/CLAP/"
(cd "$staging" && zip -q -r -X "$zip_file" VST3 CLAP)

makensis -V2 -INPUTCHARSET UTF8 \
  "-DVERSION=$version" \
  "-DVST3_BINARY=$vst3_bundle/Contents/x86_64-win/TARVO Quelm.vst3" \
  "-DCLAP_BINARY=$clap_module" \
  "-DOUTPUT_FILE=$installer" \
  "$root/packaging/windows/installer.nsi"
