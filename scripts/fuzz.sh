#!/usr/bin/env bash
# Builds the fuzz targets (fuzz/) with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer in build-fuzz, then runs each in turn for a bounded time from the seeds
# in fuzz/corpus/<target> (what a run finds is kept in build-fuzz/corpus, never in the repository).
# Fails on a crash, a sanitizer report, a hang (one input past FUZZ_TIMEOUT seconds) or memory past
# FUZZ_RSS_MB; the input that did it is left in build-fuzz/artifacts. Prints each target's
# executions and coverage (libFuzzer's cov and ft) at its end.
#   FUZZ_SECONDS=60 (each target)  FUZZ_TIMEOUT=25  FUZZ_RSS_MB=2048  FUZZ_TARGETS="delimited xlsx ..."
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-60}
timeout=${FUZZ_TIMEOUT:-25}
rss=${FUZZ_RSS_MB:-2048}
targets=${FUZZ_TARGETS:-"delimited xlsx xlsx_xml ini"}

cmake -S fuzz -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
nice -n 10 cmake --build build-fuzz

export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
mkdir -p build-fuzz/artifacts
failed=()
for t in $targets; do
  mkdir -p "build-fuzz/corpus/$t"
  log="build-fuzz/fuzz_$t.log"
  status=0
  nice -n 10 "build-fuzz/fuzz_$t" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb="$rss" \
    -print_final_stats=1 -artifact_prefix="build-fuzz/artifacts/$t-" \
    "build-fuzz/corpus/$t" "fuzz/corpus/$t" >"$log" 2>&1 || status=$?
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1 || true)
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "fuzz_$t: ${runs:-?} executions in ${seconds} s; ${last:-no progress line}"
  if [ "$status" -ne 0 ]; then
    echo "fuzz_$t FAILED (exit $status); see $log and build-fuzz/artifacts/"
    grep -E 'ERROR|SUMMARY|fuzz check failed|runtime error|Test unit written' "$log" | head -n 20 || true
    failed+=("$t")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing failed: ${failed[*]}"
  exit 1
fi
echo "fuzzing: no crash, hang, sanitizer report or memory past ${rss} MB"
