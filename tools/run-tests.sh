#!/usr/bin/env bash
# Builds the test suite under AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# then a short fuzzing run (tools/run-fuzzers.sh) and the Windows suite under Wine
# (tools/run-windows-tests.sh).
# Tests that need a real window get a virtual X display with a window manager.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/tools/install-deps.sh"

build="${TARVO_TEST_BUILD_DIR:-$root/build/test}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DTARVO_BUILD_TESTS=ON -DTARVO_SANITIZE=ON
cmake --build "$build" --parallel "$(nproc)"

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0:suppressions=$root/tests/support/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

source "$root/tools/virtual-display.sh"
trap stop_virtual_display EXIT
start_virtual_display

# Tests never touch the real home folder.
export HOME="$build/home"
mkdir -p "$HOME"

linux_status=0
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900) || linux_status=$?
stop_virtual_display

# Every process a test starts should end with it: a test executable of this build still running
# now (a child it started, or a copy of it forked and never replaced) has outlived its test. It is
# reported and ended. It does not fail the run yet: JUCE's X11 display code forks a copy of the
# test to run gsettings, and under AddressSanitizer that copy can hang before it runs the program
# when another thread held the allocator's lock at the fork.
leftovers=()
for pid in $(pgrep '^tarvo_' || true); do
    [[ "$(readlink "/proc/$pid/exe" 2>/dev/null)" == "$build"/* ]] && leftovers+=("$pid")
done
if (( ${#leftovers[@]} > 0 )); then
    echo "Test processes still running after ctest:" >&2
    ps -o pid=,ppid=,etime=,args= -p "$(IFS=,; echo "${leftovers[*]}")" >&2 || true
    kill -KILL "${leftovers[@]}" 2>/dev/null || true
fi

fuzz_status=0
bash "$root/tools/run-fuzzers.sh" || fuzz_status=$?

windows_status=0
bash "$root/tools/run-windows-tests.sh" || windows_status=$?

[ "$linux_status" -eq 0 ] || echo "The Linux suite failed."
[ "$fuzz_status" -eq 0 ] || echo "Fuzzing failed."
[ "$windows_status" -eq 0 ] || echo "The Windows suite failed."
[ "$linux_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && [ "$windows_status" -eq 0 ]
