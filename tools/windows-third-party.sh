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

# Configures one library, builds only the given target (no tools, tests or shared library)
# and leaves its build folder in $built.
build_target() {
  local source="$1" target="$2"; shift 2
  built="$source/build-win64"
  cmake -S "$source" -B "$built" -G "Unix Makefiles" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON "$@" >/dev/null 2>&1
  cmake --build "$built" --parallel "$(nproc)" --target "$target" >/dev/null
}

mkdir -p "$prefix/lib" "$prefix/include"

# zlib (Debian's source lacks the resource file of its DLL, so the DLL could not be built anyway).
zlib_source="$(echo "$work"/src/zlib-*/)"
build_target "$zlib_source" zlibstatic
cp "$built/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib_source/zlib.h" "$built/zconf.h" "$prefix/include/"

png_source="$(echo "$work"/src/libpng1.6-*/)"
build_target "$png_source" png_static -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF \
  -DPNG_EXECUTABLES=OFF -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include"
cp "$built/libpng16.a" "$prefix/lib/"
cp "$png_source/png.h" "$png_source/pngconf.h" "$built/pnglibconf.h" "$prefix/include/"

jpeg_source="$(echo "$work"/src/libjpeg-turbo-*/)"
build_target "$jpeg_source" jpeg-static -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
cp "$built/libjpeg.a" "$prefix/lib/"
# JUCE's loader reads the library's internal header too, as Debian's libjpeg-dev provides it.
cp "$built/jconfig.h" "$jpeg_source/jpeglib.h" "$jpeg_source/jmorecfg.h" "$jpeg_source/jerror.h" \
  "$jpeg_source/jpegint.h" "$prefix/include/"
# JUCE includes the header inside a namespace of its own, where the global "boolean" of Windows'
# rpcndr.h is not found: declare it there too (the same type, so the library's ABI holds).
sed -i 's|^#ifndef __RPCNDR_H__.*$|#if 1 /* always: also inside a namespace that includes this */|' "$prefix/include/jconfig.h"

if [ "$with_benchmark" = "benchmark" ]; then
  # The source package has no git history to take the version from; Debian's own rules pass it.
  build_target "$(echo "$work"/src/benchmark-*/)" install -DGIT_VERSION=1.7.1 \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF \
    -DBENCHMARK_ENABLE_WERROR=OFF -DBUILD_SHARED_LIBS=OFF
fi

rm -rf "$work"
echo "$wanted" > "$stamp"
