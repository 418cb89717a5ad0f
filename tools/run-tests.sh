#!/usr/bin/env bash
# Builds the test suite under AddressSanitizer and UndefinedBehaviorSanitizer and runs every test,
# then a short fuzzing run (tools/run-fuzzers.sh), the processor, editor and host tests under
# ThreadSanitizer (tools/run-tsan-tests.sh) and the Windows suite under Wine
# (tools/run-windows-tests.sh). A process any part leaves behind fails the run.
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

# Every process a part of the run starts ends with it: one still running after the part (a child a
# test started, a copy of a test forked and never replaced by its program, a Wine program of the
# suite's prefix) has outlived its test. It is reported and ended, and fails the run. A part's
# processes are those whose program lies in its build folder or that were started with its home
# or Wine prefix, which every part sets below its build folder.
leftovers_of() {
    local folder="$1" found
    # The search of the environments must not find itself: it runs with another home.
    found="$(find /proc -mindepth 2 -maxdepth 2 -name exe -lname "$folder/*" 2>/dev/null || true)
$(HOME=/ grep -lszF -e "HOME=$folder/" -e "WINEPREFIX=$folder/" /proc/[0-9]*/environ || true)"
    grep -o '^/proc/[0-9]*' <<<"$found" | cut -d/ -f3 | sort -u || true
}

end_leftovers() {
    local folder="$1" part="$2" pids
    # A few seconds for what the part ended as it finished (Wine's programs follow their server).
    for _ in $(seq 10); do
        mapfile -t pids < <(leftovers_of "$folder")
        (( ${#pids[@]} == 0 )) && return 0
        sleep 0.5
    done
    echo "Processes of $part still running after it:" >&2
    ps -o pid=,ppid=,etime=,args= -p "$(IFS=,; echo "${pids[*]}")" >&2 || true
    kill -KILL "${pids[@]}" 2>/dev/null || true
    return 1
}

linux_status=0
(cd "$build" && ctest --output-on-failure --parallel "$(nproc)" --timeout 900) || linux_status=$?
stop_virtual_display
end_leftovers "$build" "the Linux suite" || linux_status=1

fuzz_status=0
bash "$root/tools/run-fuzzers.sh" || fuzz_status=$?
end_leftovers "${TARVO_FUZZ_BUILD_DIR:-$root/build/fuzz}" "fuzzing" || fuzz_status=1

tsan_status=0
bash "$root/tools/run-tsan-tests.sh" || tsan_status=$?
end_leftovers "${TARVO_TSAN_BUILD_DIR:-$root/build/tsan}" "the ThreadSanitizer suite" || tsan_status=1

windows_status=0
bash "$root/tools/run-windows-tests.sh" || windows_status=$?
end_leftovers "${TARVO_WINDOWS_TEST_BUILD_DIR:-$root/build/windows-test}" "the Windows suite" || windows_status=1

[ "$linux_status" -eq 0 ] || echo "The Linux suite failed."
[ "$fuzz_status" -eq 0 ] || echo "Fuzzing failed."
[ "$tsan_status" -eq 0 ] || echo "The ThreadSanitizer suite failed."
[ "$windows_status" -eq 0 ] || echo "The Windows suite failed."
[ "$linux_status" -eq 0 ] && [ "$fuzz_status" -eq 0 ] && [ "$tsan_status" -eq 0 ] && [ "$windows_status" -eq 0 ]
