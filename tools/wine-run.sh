#!/usr/bin/env bash
# Runs a Windows program under Wine in the test suite's own prefix (never the user's ~/.wine).
#
#   wine-run.sh [--expect-end] PROGRAM [ARGUMENTS...]
#
# With --expect-end the program is one of the test programs, which write the run's result to the
# file named in TARVO_TEST_END_FILE as they end (tests/support/TestRunGuard.h): one that ends
# without writing it did not finish its run and fails, whatever its exit code, and the wrapper
# says with what code it ended. A program that ends without writing anything to its output never
# got to its own code, or died before it printed: that is said on a line of its own too, with the
# errors Wine reported for it, which are otherwise left out so that a test's output stays as the
# program wrote it. Otherwise the exit code passes through unchanged.
#
# The wrapper ends when the program ends: Wine's services, which the first program of a prefix
# starts, inherit its output and may run on long after it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/tools/wine-common.sh"
export WINEPREFIX="${TARVO_WINEPREFIX:-$HOME/.wine-tarvo}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

expect_end=0
if [ "${1:-}" = "--expect-end" ]; then
  expect_end=1
  shift
fi

# A caller who chose Wine's debug channels sees them as they come.
if [ "${WINEDEBUG:--all}" != "-all" ]; then
  exec "${wine[@]}" "$@"
fi

files="$(mktemp -d)"
trap 'rm -rf "$files"' EXIT
: >"$files/out"
: >"$files/errors"

WINEDEBUG=-all,err+all TARVO_TEST_END_FILE="Z:$files/end" "${wine[@]}" "$@" \
  >"$files/out" 2>"$files/errors" </dev/null &
wine_pid=$!

# The program's output comes through as it is written; Wine's own messages start with a thread id
# and a class ("0024:err:module:...") and stay in the file, the program's error output passes.
tail -n +1 -s 0.1 --pid="$wine_pid" -f "$files/out" &
out_pid=$!
tail -n +1 -s 0.1 --pid="$wine_pid" -f "$files/errors" \
  | { grep -avE --line-buffered '^[0-9a-f]{4}:(err|fixme|warn|trace):' >&2 || true; } &
errors_pid=$!

status=0
wait "$wine_pid" || status=$?
wait "$out_pid" "$errors_pid" || true  # each reads its file once more after the program's end

# Wine keeps only the low byte of the Windows status a program ended with: these are the bytes the
# statuses of a crash leave.
crash_status() {
  case "$1" in
    3) echo " (abort() or std::terminate, if the program ended for one)" ;;
    5) echo " (0xC0000005, an access violation, if Wine ended it for one)" ;;
    9) echo " (0xC0000409, a stack buffer overrun or fast fail, if Wine ended it for one)" ;;
    29) echo " (0xC000001D, an illegal instruction, if Wine ended it for one)" ;;
    148) echo " (0xC0000094, an integer division by zero, if Wine ended it for one)" ;;
    253) echo " (0xC00000FD, a stack overflow, if Wine ended it for one)" ;;
  esac
}
program="$(basename -- "${1:-wine}")"

if [ ! -s "$files/out" ]; then
  echo "wine-run: $program ended with exit code $status$(crash_status "$status") without writing anything to its output; Wine said:" >&2
  if [ -s "$files/errors" ]; then sed 's/^/  /' "$files/errors" >&2; else echo "  nothing" >&2; fi
fi

if [ "$expect_end" -eq 1 ]; then
  result="$(tr -d '\r' 2>/dev/null <"$files/end" | sed -n 's/^end \(-\{0,1\}[0-9]\{1,\}\)$/\1/p' | head -n 1 || true)"
  if [ -z "$result" ]; then
    echo "wine-run: $program ended with exit code $status$(crash_status "$status") before the end of its run" >&2
    [ "$status" -ne 0 ] || status=1
  elif [ "$status" -eq 137 ]; then
    # Wine's server kills a process whose Windows side has ended once its Unix side has taken a
    # second to go, as it may on a loaded machine: the run was over, and its result stands.
    echo "wine-run: $program was killed by Wine's server as it went, after its run ended with $result" >&2
    status="$result"
  fi
fi
exit "$status"
