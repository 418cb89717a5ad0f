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

source "$root/tools/virtual-display.sh"
trap stop_virtual_display EXIT
start_virtual_display

# Tests never touch the real home folder.
export HOME="$build/home"
mkdir -p "$HOME"

# Left out: the module unload tests count the process's threads, and ThreadSanitizer's runtime
# starts a thread of its own beside the first one the test makes; the committed renders come from
# the GCC builds that ship, and this clang build of the audio path rounds differently from them.
excluded="ModuleUnloadsRightAfterTheEditorCloses|PortableRender"

cd "$build"
ctest --output-on-failure --parallel "$(nproc)" --timeout 900 -L "core|editor|host" -E "$excluded"
