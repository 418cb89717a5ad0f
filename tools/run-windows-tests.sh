#!/usr/bin/env bash
# Cross-builds the test suite for 64-bit Windows, optimised as the plug-ins ship, and runs it under
# Wine: the core, services, kit and editor tests, the host tests loading the Windows VST3 and CLAP,
# and the installer. Window tests get a virtual X display with a window manager, as on Linux.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/wine-common.sh"
bash "$root/tools/install-deps.sh" $(cat "$root/tools/windows-packages.txt")

build="${TARVO_WINDOWS_TEST_BUILD_DIR:-$root/build/windows-test}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_TESTS=ON \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$build" --parallel "$(nproc)"

# The window manager makes each of Wine's windows fill the screen, and Wine keeps a window within
# it: the screen is large enough for the editor at its largest scale (2080 x 720).
source "$root/tools/virtual-display.sh"
start_virtual_display 200 2400x1200

# Tests never touch the real home folder, nor a Wine prefix of the developer's.
export HOME="$build/home"
export TARVO_WINEPREFIX="$build/wineprefix"
export WINEPREFIX="$TARVO_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
trap 'kill "${tls_pid:-}" 2>/dev/null || true; wineserver -k 2>/dev/null || true; stop_virtual_display' EXIT
mkdir -p "$HOME"
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  "${fixed_layout[@]}" wineboot -i >/dev/null 2>&1
  wineserver -w
fi
# One Wine server for the whole run, so that parallel tests do not each start and stop one; a
# first program brings up Wine's own services before ctest lists the tests (listing hung until
# its time-out when it started them).
wineserver -p 2>/dev/null || true  # one may already be up for this prefix
"${wine[@]}" cmd /c exit >/dev/null 2>&1 </dev/null || true

# The test programs end themselves when they crash (tests/support/TestRunGuard.h); a program
# without such a handler (the installer, Wine's own) is handed to Wine's debugger, whose crash
# window would wait for a click that never comes.
"${wine[@]}" reg delete 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\AeDebug' /v Debugger /f >/dev/null 2>&1 </dev/null || true
"${wine[@]}" reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f >/dev/null 2>&1 </dev/null || true

# Wine cannot make a symbolic link for a Windows program, but shows a Unix one as a Windows link:
# the preset scan's loop test gets its folder, with a link back up to it, from here.
loop="$build/symlink-loop"
rm -rf "$loop"
mkdir -p "$loop/Mix Bus"
printf '<TARVOPreset name="Real" category="Mix Bus"/>' >"$loop/Mix Bus/Real.tqpreset"
ln -s .. "$loop/Mix Bus/loop"
export TARVO_TEST_SYMLINK_LOOP="Z:$loop"

# Nor can it make a named pipe, but it shows a Unix one as a file: the tests of a preset folder
# holding a pipe and a link to one get a home with them from here, one for each test program.
pipe_homes="$build/pipe-homes"
rm -rf "$pipe_homes"
for area in core host; do
  presets="$pipe_homes/$area/Documents/Olvo DSP/TARVO Quelm/Presets"
  mkdir -p "$presets/Mix Bus"
  printf '<TARVOPreset name="Real" category="Mix Bus"/>' >"$presets/Mix Bus/Real.tqpreset"
  mkfifo "$presets/Mix Bus/Pipe.tqpreset" "$pipe_homes/$area/pipe"
  ln -s ../../../../../pipe "$presets/Mix Bus/Link.tqpreset"
done
export TARVO_TEST_PIPE_HOMES="Z:$pipe_homes"

# Wine starts the machine's openssl for a Windows program but never signals its end: the
# certificate test finds its TLS server, with a self-signed certificate, started here.
tls="$build/tls"
rm -rf "$tls"
mkdir -p "$tls"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$tls/key.pem" -out "$tls/cert.pem" -days 1 \
  -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1 >/dev/null 2>&1
for _ in 1 2 3 4 5; do
  tls_port=$(( 20000 + RANDOM % 20000 ))
  openssl s_server -accept "127.0.0.1:$tls_port" -cert "$tls/cert.pem" -key "$tls/key.pem" -www -quiet \
    </dev/null >/dev/null 2>&1 &
  tls_pid=$!
  for _ in $(seq 50); do (exec 3<>"/dev/tcp/127.0.0.1/$tls_port") 2>/dev/null && break; sleep 0.1; done
  kill -0 "$tls_pid" 2>/dev/null && break # else the port was taken: another one
done
export TARVO_TEST_TLS_SERVER="127.0.0.1:$tls_port"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900
