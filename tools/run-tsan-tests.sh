#!/usr/bin/env bash
# Builds the processor, editor and host tests under ThreadSanitizer (clang) and runs them.
# Tests that need a real window get a virtual X display with a window manager.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh" clang libclang-rt-dev

build="${TARVO_TSAN_BUILD_DIR:-$root/build/tsan}"
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTARVO_BUILD_TESTS=ON -DTARVO_TSAN=ON
cmake --build "$build" --parallel "$(nproc)" --target tarvo_core_tests tarvo_editor_tests tarvo_host_tests

export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$root/tests/support/tsan.supp"

# A private X display for window tests; never the developer's own.
display_number=$(( 90 + RANDOM % 100 ))
wm_pid=""
Xvfb ":$display_number" -screen 0 1600x1000x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display_number"
for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
matchbox-window-manager -use_titlebar no >/dev/null 2>&1 &
wm_pid=$!

# Tests never touch the real home folder.
export HOME="$build/home"
mkdir -p "$HOME"

# Left out: the module unload tests count the process's threads, and ThreadSanitizer's runtime
# starts a thread of its own beside the first one the test makes.
excluded="ModuleUnloadsRightAfterTheEditorCloses"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -L "core|editor|host" -E "$excluded"
