#!/usr/bin/env bash
# Runs a Windows program under Wine in the test suite's own prefix (never the user's ~/.wine).
#
# A program that ends without writing anything to its output never got to its own code, or died
# before it printed: that is said on a line of its own, with its exit code and the errors Wine
# reported for it, which are otherwise left out so that a test's output stays as the program
# wrote it. The exit code passes through unchanged.
set -euo pipefail
export WINEPREFIX="${TARVO_WINEPREFIX:-$HOME/.wine-tarvo}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"

# A caller who chose Wine's debug channels sees them as they come.
if [ "${WINEDEBUG:--all}" != "-all" ]; then
  exec wine "$@"
fi

out="$(mktemp)"
errors="$(mktemp)"
trap 'rm -f "$out" "$errors"' EXIT

# Wine's own messages start with a thread id and a class ("0024:err:module:..."): they go to the
# file only, the program's own error output passes through.
exec {copy_out}> >(tee "$out")
out_pid=$!
exec {copy_errors}> >(tee "$errors" | grep -avE --line-buffered '^[0-9a-f]{4}:(err|fixme|warn|trace):' >&2 || true)
errors_pid=$!
status=0
WINEDEBUG=-all,err+all wine "$@" >&"$copy_out" 2>&"$copy_errors" || status=$?
exec {copy_out}>&- {copy_errors}>&-
wait "$out_pid" "$errors_pid"  # for both copies to reach their files

# Wine keeps only the low byte of the Windows status a program ended with: these are the bytes the
# statuses of a crash leave.
crash_status() {
  case "$1" in
    5) echo " (0xC0000005, an access violation, if Wine ended it for one)" ;;
    9) echo " (0xC0000409, a stack buffer overrun or fast fail, if Wine ended it for one)" ;;
    29) echo " (0xC000001D, an illegal instruction, if Wine ended it for one)" ;;
    148) echo " (0xC0000094, an integer division by zero, if Wine ended it for one)" ;;
    253) echo " (0xC00000FD, a stack overflow, if Wine ended it for one)" ;;
  esac
}

if [ ! -s "$out" ]; then
  echo "wine-run: $(basename "${1:-wine}") ended with exit code $status$(crash_status "$status") without writing anything to its output; Wine said:" >&2
  if [ -s "$errors" ]; then sed 's/^/  /' "$errors" >&2; else echo "  nothing" >&2; fi
fi
exit "$status"
