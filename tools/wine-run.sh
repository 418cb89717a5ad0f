#!/usr/bin/env bash
# Runs a Windows program under Wine in the test suite's own prefix (never the user's ~/.wine).
set -euo pipefail
export WINEPREFIX="${TARVO_WINEPREFIX:-$HOME/.wine-tarvo}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
exec wine "$@"
