#!/usr/bin/env bash
# The wrapper every Windows test program runs through: a program's output and exit code pass
# through unchanged, one that ends without output is reported with its code and Wine's errors, and
# the wrapper ends when its program ends.
#
#   bash wine-run-test.sh WINE_RUN EXIT_PROGRAM
set -euo pipefail
wine_run="$1"; program="$2"
fail() { echo "FAILED: $*"; exit 1; }

status=0
out="$(bash "$wine_run" "$program" 2>&1)" || status=$?
[ "$status" -eq 0 ] || fail "a program that printed ended with $status"
# The line ends as Windows ends it.
[ "$out" = $'running\r' ] || fail "a program's output came through as '$out'"

# A silent end with a Windows status: Wine leaves its low byte, 0x09 of 0xC0000409.
status=0
out="$(bash "$wine_run" "$program" --silent 0xC0000409 2>&1)" || status=$?
[ "$status" -eq 9 ] || fail "a silent program's exit code 9 came through as $status"
grep -q "^wine-run: .* ended with exit code 9 (0xC0000409, .*) without writing anything" <<<"$out" \
  || fail "a silent end was reported as '$out'"

status=0
out="$(bash "$wine_run" "$program" --silent 0 2>&1)" || status=$?
[ "$status" -eq 0 ] || fail "a silent program's exit code 0 came through as $status"
grep -q "^wine-run: .* ended with exit code 0 without writing anything" <<<"$out" \
  || fail "a silent success was reported as '$out'"

# The wrapper ends with its program, while a process that the program left behind, as Wine's
# services are left behind by the first program of a prefix, still holds its output.
folder="$(mktemp -d)"
trap 'touch "$folder/release"; for _ in $(seq 100); do [ ! -e "$folder/started" ] || [ -e "$folder/ended" ] && break; sleep 0.2; done; rm -rf "$folder"' EXIT
status=0
out="$(timeout 100 bash "$wine_run" "$program" --leave-child "Z:$folder" 2>&1)" || status=$?
[ "$status" -ne 124 ] || fail "the wrapper waited for the process its program left behind"
[ "$status" -eq 0 ] || fail "a program that left a process behind ended with $status: '$out'"
for _ in $(seq 300); do [ -e "$folder/started" ] && break; sleep 0.2; done
[ -e "$folder/started" ] || fail "the program left no process behind"
[ ! -e "$folder/ended" ] || fail "the process left behind ended before its release"

# Wine's server kills a process whose Unix side is slow to go after its Windows side ended: a test
# program killed so after it wrote its result passes with that result, one killed before fails.
# A stand-in for wine writes the result, or not, and is killed.
fake="$(mktemp -d)"
cat >"$fake/wine" <<'FAKE'
#!/usr/bin/env bash
echo "[  PASSED  ] 1 test."
[ "$1" != "wrote-its-result" ] || printf 'end 0\r\n' >"${TARVO_TEST_END_FILE#Z:}"
kill -KILL $$
FAKE
chmod +x "$fake/wine"
for case in "wrote-its-result|0|killed by Wine's server as it went, after its run ended with 0" \
            "wrote-nothing|137|ended with exit code 137 before the end of its run"; do
  IFS='|' read -r argument code message <<<"$case"
  status=0
  out="$(PATH="$fake:$PATH" bash "$wine_run" --expect-end "$argument" 2>&1)" || status=$?
  [ "$status" -eq "$code" ] || fail "a test program killed after $argument ended with $status, not $code"
  grep -qF "$message" <<<"$out" || fail "a test program killed after $argument was reported as '$out'"
done
rm -rf "$fake"

echo "wine-run: output and exit codes pass through; silent ends are reported with their code; the wrapper ends with its program; a test program's result stands when Wine's server kills it as it goes"
