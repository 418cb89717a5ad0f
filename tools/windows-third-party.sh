#!/usr/bin/env bash
# Builds static 64-bit Windows copies of zlib, libpng and libjpeg-turbo from Debian's own source
# packages into a prefix, once per folder: JUCE as Debian packages it leaves its bundled copies out,
# and Debian has no mingw builds of them.
#
#   bash tools/windows-third-party.sh PREFIX [benchmark]
#
# With "benchmark", Google Benchmark is built too (for the Windows build of the benchmarks).
#
# The deb-src entry is derived from this machine's own apt sources, in a private apt state folder;
# the machine's apt configuration is left as it is.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$(mkdir -p "$1" && cd "$1" && pwd)"
with_benchmark="${2:-}"
toolchain="$root/cmake/mingw-w64-x86_64.cmake"

# Versions that the main suite serves (the security suite's sources do not download).
packages=("zlib=1:1.2.13.dfsg-1" "libpng1.6=1.6.39-2+deb12u5" "libjpeg-turbo=1:2.1.5-2")
stamp="$prefix/.built"
if [ "$with_benchmark" = "benchmark" ]; then
  packages+=("benchmark=1.7.1-1")
  stamp="$prefix/.built-with-benchmark"
fi
wanted="$( (cat "${BASH_SOURCE[0]}"; printf '%s\n' "${packages[@]}") | sha256sum | cut -d' ' -f1)"
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$wanted" ]; then
  exit 0
fi

work="$prefix/.work"
rm -rf "$work"
mkdir -p "$work/apt/lists/partial" "$work/apt/parts" "$work/src"

# deb-src twins of the machine's deb entries, in either apt sources format.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] && sed -n 's/^Types:.*\bdeb\b.*$/Types: deb-src/;p' "$f" > "$work/apt/parts/$(basename "$f")"
done
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] && sed -n 's/^deb\s/deb-src /p' "$f" >> "$work/apt/parts/derived.list"
done

apt_options=(-o "Dir::Etc::SourceParts=$work/apt/parts" -o "Dir::Etc::SourceList=/dev/null"
             -o "Dir::State::Lists=$work/apt/lists" -o "APT::Sandbox::User=root")
apt-get "${apt_options[@]}" -qq update
(cd "$work/src" && apt-get "${apt_options[@]}" -qq source --download-only "${packages[@]}")
for dsc in "$work/src"/*.dsc; do
  (cd "$work/src" && dpkg-source --no-check -x "$dsc" >/dev/null)
done

build_with_cmake() {
  local source="$1"; shift
  cmake -S "$source" -B "$source/build-win64" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null
  cmake --build "$source/build-win64" --parallel "$(nproc)" >/dev/null
  cmake --install "$source/build-win64" >/dev/null
}

# zlib: the static library alone (Debian's source lacks the resource file of its DLL).
zlib_source="$(echo "$work"/src/zlib-*/)"
cmake -S "$zlib_source" -B "$zlib_source/build-win64" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release >/dev/null 2>&1
cmake --build "$zlib_source/build-win64" --parallel "$(nproc)" --target zlibstatic >/dev/null
mkdir -p "$prefix/lib" "$prefix/include"
cp "$zlib_source/build-win64/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib_source/zlib.h" "$zlib_source/build-win64/zconf.h" "$prefix/include/"

build_with_cmake "$(echo "$work"/src/libpng1.6-*/)" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"

build_with_cmake "$(echo "$work"/src/libjpeg-turbo-*/)" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# JUCE's loader reads the library's internal header too, as Debian's libjpeg-dev provides it.
cp "$(echo "$work"/src/libjpeg-turbo-*/)jpegint.h" "$prefix/include/"
# JUCE includes the header inside a namespace of its own, where the global "boolean" of Windows'
# rpcndr.h is not found: declare it there too (the same type, so the library's ABI holds).
sed -i 's|^#ifndef __RPCNDR_H__.*$|#if 1 /* always: also inside a namespace that includes this */|' "$prefix/include/jconfig.h"

if [ "$with_benchmark" = "benchmark" ]; then
  build_with_cmake "$(echo "$work"/src/benchmark-*/)" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
    -DBENCHMARK_ENABLE_INSTALL=ON -DBUILD_SHARED_LIBS=OFF
fi

rm -rf "$work"
echo "$wanted" > "$stamp"
