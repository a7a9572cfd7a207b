#!/usr/bin/env bash
# Builds mtf and its tools three ways and runs the test suite on each: a
# release build; one with address and undefined-behaviour sanitizers; and
# the threaded parts under the thread sanitizer. With MTF_FUZZ_SECONDS set,
# every fuzz harness also runs that long.
#
# The stages overlap where one does not wait for another: the release tests
# run while the sanitizer build compiles; the sanitizer tests, the fuzzers
# and the thread-sanitizer build and tests run side by side.
# The sanitizer builds' tests render their input images with the release
# build's generator, many times faster than a sanitized one; the
# generator's own tests still run the sanitized generator. Each stage's
# output goes to build-logs/STAGE.log, shown in full when the stage fails.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
# A sanitizer finding must never look like a normal end: mtf itself ends
# with status 1, the sanitizers' default exit status.
export ASAN_OPTIONS="exitcode=86${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
export TSAN_OPTIONS="exitcode=86${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
jobs=${MTF_JOBS:-$(nproc 2>/dev/null || echo 2)}
logs=$PWD/build-logs
mkdir -p "$logs"
input_generator=$PWD/build-release/tools/target_generator/mtf-target

# stage NAME COMMAND...: runs the command with its output in NAME's log and
# prints how long it took, or its log when it fails.
stage() {
  local name=$1 start=$SECONDS
  shift
  if "$@" >"$logs/$name.log" 2>&1; then
    echo "$name: done in $((SECONDS - start)) s"
  else
    echo "$name: FAILED after $((SECONDS - start)) s; its output:"
    cat "$logs/$name.log"
    return 1
  fi
}

# build DIR CMAKE_FLAGS... [-- TARGETS...]
build() {
  local dir=$1 flags=() targets=()
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do flags+=("$1"); shift; done
  [ $# -gt 0 ] && shift && targets=(--target "$@")
  cmake -S . -B "$dir" "${flags[@]}" && cmake --build "$dir" -j "$jobs" "${targets[@]}"
}

tests() { ctest --test-dir "$1" --output-on-failure -j "$jobs" "${@:2}"; }

failed=0
# wait_for PID...: waits for every stage started in the background.
wait_for() {
  for pid in "$@"; do wait "$pid" || failed=1; done
}

start=$SECONDS
stage release-build build build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMTF_WERROR=ON
stage release-tests tests build-release &
release_tests=$!
stage sanitize-build build build-sanitize -DCMAKE_BUILD_TYPE=Debug -DMTF_SANITIZE=ON \
  -DMTF_WERROR=ON -DMTF_INPUT_GENERATOR="$input_generator" || failed=1
if [ $failed -eq 0 ]; then
  others=()
  stage sanitize-tests tests build-sanitize &
  others+=($!)
  if [ -n "${MTF_FUZZ_SECONDS:-}" ]; then
    stage fuzz bash fuzz/run_fuzzers.sh "$MTF_FUZZ_SECONDS" &
    others+=($!)
  fi
  # The decoders, the sine stage, the device-MTF fit and the report page's
  # picture run on several threads: the tests that compare one thread with
  # several, and the page picture's, run once more under the thread
  # sanitizer, which reports any data race as a failure.
  if stage thread-build build build-thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMTF_TSAN=ON \
    -DMTF_WERROR=ON -DMTF_INPUT_GENERATOR="$input_generator" -- mtf mtf-locate mtf-measure \
    base_tests image_tests e2e_tests device_mtf_tests report_tests measure_tests; then
    stage thread-tests tests build-thread -R 'Thread|WorkCrew|MeasurePage' &
    others+=($!)
  else
    failed=1
  fi
  wait_for "${others[@]}"
fi
wait_for "$release_tests"
echo "all stages: $((SECONDS - start)) s"
[ $failed -eq 0 ] && [ -n "${MTF_FUZZ_SECONDS:-}" ] && cat "$logs/fuzz.log"
exit $failed
