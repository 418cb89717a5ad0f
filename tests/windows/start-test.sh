#!/usr/bin/env bash
# Wine starts every program the wrapper runs: a program that prints a line is started many times,
# several at a time as the suite starts its tests, and every start must print it and succeed.
#
#   bash start-test.sh WINE_RUN PROGRAM [STARTS] [AT_ONCE]
set -euo pipefail
wine_run="$1"; program="$2"; starts="${3:-2000}"; at_once="${4:-8}"

failed="$(mktemp)"
trap 'rm -f "$failed"' EXIT
export wine_run program failed
seq "$starts" | xargs -P "$at_once" -I{} bash -c '
  status=0
  out="$(bash "$wine_run" "$program" 2>&1)" || status=$?
  if [ "$status" -ne 0 ] || [ "$out" != $'"'"'running\r'"'"' ]; then
    { echo "start {} ended with $status:"; sed "s/^/  /" <<<"$out"; } >>"$failed"
  fi'

count="$(grep -c '^start ' "$failed" || true)"
head -60 "$failed"
echo "start-test: $starts starts, $at_once at a time, $count failed"
[ "$count" -eq 0 ]
