#!/usr/bin/env bash
# A test program that crashes, in each way one can, fails under the runner the Windows suite runs
# its tests through, with the code of what ended it and a line that names it; one that exits with
# 0 before its run is over fails too, and one that passes still passes.
#
#   bash crash-test.sh WINE_RUN CRASH_PROGRAM [ROUNDS]
set -euo pipefail
wine_run="$1"; program="$2"; rounds="${3:-1}"
name="$(basename "$program")"

# case | exit code under Wine (the low byte of the Windows status) | what the output must hold
cases=(
  "Passes|0|\[  PASSED  \] 1 test"
  "AccessViolation|5|ended by an access violation \(0xC0000005\) writing 0x0{16} at 0x[0-9A-F]+ in $name\+"
  "AccessViolationOnAnotherThread|5|ended by an access violation \(0xC0000005\) writing 0x0{16} at 0x[0-9A-F]+ in $name\+"
  "AccessViolationInALoadedModule|5|ended by an access violation \(0xC0000005\) .* in tarvo_crash_module\.dll\+"
  "StackOverflow|253|ended by a stack overflow \(0xC00000FD\)"
  "Abort|3|ended by abort\(\)"
  "Terminate|3|ended by std::terminate$"
  "UncaughtException|3|ended by std::terminate, with an uncaught exception of type std::runtime_error: thrown where nothing catches it"
  "FastFail|9|exit code 9 \(0xC0000409, a stack buffer overrun or fast fail"
  "IllegalInstruction|29|ended by an illegal instruction \(0xC000001D\)"
  "IntegerDivisionByZero|148|ended by an integer division by zero \(0xC0000094\)"
  "ExitsBeforeTheEnd|1|"
)

results="$(mktemp -d)"
trap 'rm -rf "$results"' EXIT

# Every case of a round at once, as the suite runs its tests side by side.
run_round() {
  local round="$1" entry test
  for entry in "${cases[@]}"; do
    test="${entry%%|*}"
    ( status=0
      bash "$wine_run" --expect-end "$program" --gtest_filter="Crashes.$test" \
        >"$results/$round.$test.out" 2>&1 || status=$?
      echo "$status" >"$results/$round.$test.status" ) &
  done
  wait
}

failures=0
check() {
  local round="$1" entry="$2" test code pattern status out
  IFS='|' read -r test code pattern <<<"$entry"
  status="$(cat "$results/$round.$test.status")"
  out="$(tr -d '\r' <"$results/$round.$test.out")"
  local wrong=""
  [ "$status" = "$code" ] || wrong="exit code $status, not $code"
  if [ -n "$pattern" ] && ! grep -qE "$pattern" <<<"$out"; then wrong="${wrong:+$wrong; }no line matching '$pattern'"; fi
  local unfinished="wine-run: $name ended with exit code [0-9]+.* before the end of its run"
  if [ "$code" -eq 0 ]; then
    ! grep -qE "$unfinished" <<<"$out" || wrong="${wrong:+$wrong; }reported as unfinished"
  elif ! grep -qE "$unfinished" <<<"$out"; then
    wrong="${wrong:+$wrong; }not reported as unfinished"
  fi
  if [ -n "$wrong" ]; then
    failures=$((failures + 1))
    echo "FAILED: Crashes.$test in round $round: $wrong; its output:"
    sed 's/^/  /' <<<"$out" | head -40
  fi
}

for round in $(seq "$rounds"); do
  run_round "$round"
  for entry in "${cases[@]}"; do check "$round" "$entry"; done
done

runs=$(( rounds * ${#cases[@]} ))
echo "crash-test: $runs runs of ${#cases[@]} cases, $failures ended otherwise than expected"
[ "$failures" -eq 0 ]
