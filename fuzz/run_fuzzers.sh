#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang (address and undefined-behaviour
# sanitizers), seeds their corpora with generated targets and runs each
# harness for the given time, all at once. Fails when any harness reports a
# finding (crash, sanitizer report, hang or memory blow-up); the input that
# caused it is kept in build-fuzz/findings/.
# Usage: fuzz/run_fuzzers.sh [SECONDS_EACH] [HARNESS...]   (default 60, all)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
harnesses=("$@")
[ ${#harnesses[@]} -gt 0 ] || harnesses=(target_data pgm_header tiff_image run camera_image stored_image report measure_options)
build=$PWD/build-fuzz
jobs=${MTF_JOBS:-4}

CC=clang CXX=clang++ cmake -S . -B "$build" -DMTF_FUZZ=ON -DBUILD_TESTING=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=(mtf-target)
for h in "${harnesses[@]}"; do targets+=("fuzz_$h"); done
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

seeds=$build/seeds
[ -d "$seeds/measure_options" ] || bash fuzz/make_corpora.sh "$build/tools/target_generator/mtf-target" "$seeds"
mkdir -p "$build/findings" "$build/logs"
rm -rf "$build/tmp"

# A leak is a finding too: a run that ends early unwinds to the harness,
# which frees the run state, so nothing else may be left behind.
export ASAN_OPTIONS="allocator_may_return_null=1${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
pids=()
for h in "${harnesses[@]}"; do
  corpus=$build/corpus/$h
  mkdir -p "$corpus" "$build/tmp/$h"
  # Each harness works in a scratch folder under its own TMPDIR.
  # Inputs of earlier findings (fuzz/regressions/) run first, with the seeds.
  regressions=()
  [ -d "fuzz/regressions/$h" ] && regressions=("fuzz/regressions/$h")
  TMPDIR=$build/tmp/$h "$build/fuzz/fuzz_$h" "$corpus" "$seeds/$h" "${regressions[@]}" \
    -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2560 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$h-" >"$build/logs/$h.log" 2>&1 &
  pids+=($!)
done
failed=0
for i in "${!harnesses[@]}"; do
  h=${harnesses[$i]}
  if wait "${pids[$i]}"; then
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/logs/$h.log" | grep -o '[0-9]*$')
    echo "fuzz_$h: no finding in ${seconds} s (${runs:-?} inputs)"
  else
    echo "fuzz_$h: FINDING, see build-fuzz/logs/$h.log and build-fuzz/findings/"
    grep -m 5 -E 'ERROR|SUMMARY|runtime error' "$build/logs/$h.log" || true
    failed=1
  fi
done
exit $failed
