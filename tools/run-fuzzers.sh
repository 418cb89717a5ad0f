#!/usr/bin/env bash
# Builds the fuzz targets (clang's libFuzzer with AddressSanitizer and UndefinedBehaviorSanitizer,
# in build/fuzz), replays the committed regression inputs, then runs every target on a copy of
# its seed corpus for its share of the time. Fails on any crash, leak, timeout or failed check.
#
#   bash tools/run-fuzzers.sh [seconds]    seconds of fuzzing in all, shared out among the
#                                          targets (default 60); each finding is kept in
#                                          build/fuzz/findings/<target>/
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
total_seconds="${1:-60}"
# The same mutations on every run of the test command, so that a red run can be repeated; a
# longer run can ask for others (TARVO_FUZZ_SEED=0 lets libFuzzer pick).
seed="${TARVO_FUZZ_SEED:-1}"

# libclang-rt-14-dev holds clang 14's libFuzzer runtime (libclang_rt.fuzzer).
bash "$root/tools/install-deps.sh" clang-14 libclang-rt-14-dev

build="${TARVO_FUZZ_BUILD_DIR:-$root/build/fuzz}"
cmake -S "$root" -B "$build" -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=Debug -DCMAKE_C_FLAGS_DEBUG="-g -O1" -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" \
    -DTARVO_BUILD_FUZZERS=ON
cmake --build "$build" --parallel "$(nproc)" --target tarvo_fuzzers

export ASAN_OPTIONS="detect_leaks=1:detect_odr_violation=0:suppressions=$root/tests/support/asan.supp"
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$root/fuzz/ubsan.supp"
export HOME="$build/home"
mkdir -p "$HOME"

# Target and the longest input it is given. The host state is capped below the nesting depth
# at which the XML reader runs out of stack; the feed and preset files get room for their own
# limits' worth of nesting.
targets=(
  "state 8192"
  "clap_state 8192"
  "preset_file 8192"
  "preset_library 16384"
  "signed_feed 4096"
  "version_compare 1024"
  "value_entry 256"
  "clap_params 512"
)
share=$(( total_seconds / ${#targets[@]} ))
[ "$share" -ge 1 ] || share=1

failed=()
for entry in "${targets[@]}"; do
  read -r target max_len <<<"$entry"
  program="$build/fuzz/tarvo_fuzz_$target"
  findings="$build/findings/$target"
  work="$build/fuzz-work/$target"
  rm -rf "$work"
  mkdir -p "$findings" "$work"

  regressions="$root/fuzz/regressions/$target"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    echo "== $target: replaying $(ls "$regressions" | wc -l) regression inputs"
    if ! "$program" -timeout=60 -artifact_prefix="$findings/" "$regressions"/* >"$findings/replay.log" 2>&1; then
      tail -n 40 "$findings/replay.log"
      failed+=("$target (regression)")
      continue
    fi
  fi

  echo "== $target: fuzzing for ${share}s"
  cp -r "$root/fuzz/corpus/$target/." "$work/"
  if ! "$program" -seed="$seed" -max_total_time="$share" -max_len="$max_len" -timeout=20 -rss_limit_mb=4096 \
      -print_final_stats=1 -artifact_prefix="$findings/" "$work" >"$findings/fuzz.log" 2>&1; then
    tail -n 60 "$findings/fuzz.log"
    failed+=("$target")
    continue
  fi
  grep -E "^(#[0-9]+ +DONE|stat::number_of_executed_units)" "$findings/fuzz.log" || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Fuzzing found faults in: ${failed[*]} (inputs in $build/findings/)"
  exit 1
fi
echo "Fuzzing found nothing."
