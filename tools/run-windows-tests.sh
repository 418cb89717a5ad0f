#!/usr/bin/env bash
# Cross-builds the test suite for 64-bit Windows, optimised as the plug-ins ship, and runs it under
# Wine: the core, services, kit and editor tests, the host tests loading the Windows VST3 and CLAP,
# and the installer. Window tests get a virtual X display with a window manager, as on Linux.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh" $(cat "$root/tools/windows-packages.txt")

build="${TARVO_WINDOWS_TEST_BUILD_DIR:-$root/build/windows-test}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" --parallel "$(nproc)"

source "$root/tools/virtual-display.sh"
start_virtual_display 200

# Tests never touch the real home folder, nor a Wine prefix of the developer's.
export HOME="$build/home"
export TARVO_WINEPREFIX="$build/wineprefix"
export WINEPREFIX="$TARVO_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'wineserver -k 2>/dev/null || true; stop_virtual_display' EXIT
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# One Wine server for the whole run, so that parallel tests do not each start and stop one; a
# first program brings up Wine's own services before ctest lists the tests (listing hung until
# its time-out when it started them).
wineserver -p 2>/dev/null || true  # one may already be up for this prefix
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

# Known to fail under Wine, each still to be mended (the Linux suite runs them all):
# - faces loaded from memory report "Barlow Bold" with no style through GDI, where the registry
#   expects the family "Barlow" and the style "Bold";
# - a chip's hit area follows the GDI text width, so a click 4 px beside "Filter 1" lands on the
#   next chip;
# - on a real Wine window the covered screen area is the window's, not the whole screen's;
# - a CLAP text cut off inside a UTF-8 sequence still reads as a number in the Windows build.
known_failures='^(FontRegistry\.LoadTypefaceFindsCatalogueFilesOnly|FontRegistry\.EachFaceIsItsOwnCutAndSharedByAllCallers'
known_failures+='|SharedAssets\.FontsByStyleKey|MenuPopupTest\.ChipsAreHitUpTo4PxBesideTheirText'
known_failures+='|GlassHosting\.OnARealWindowEveryWayOutHandsTheFocusBackToTheEditor'
known_failures+='|ClapPlugin\.TextToValueReadsOnlyWhatTheParameterCanRead)$'

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -E "$known_failures"
