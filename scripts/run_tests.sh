#!/usr/bin/env bash
# Builds mtf and its tools twice (plain, and with address and undefined-
# behaviour sanitizers) and runs the whole test suite on both builds; then
# the tests of the threaded parts once more under the thread sanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install_deps.sh
# A sanitizer finding must never look like a normal end: mtf itself ends
# with status 1, the sanitizers' default exit status.
export ASAN_OPTIONS="exitcode=86${ASAN_OPTIONS:+:$ASAN_OPTIONS}"
export UBSAN_OPTIONS="exitcode=86:print_stacktrace=1${UBSAN_OPTIONS:+:$UBSAN_OPTIONS}"
jobs=${MTF_JOBS:-$(nproc 2>/dev/null || echo 2)}
for kind in release sanitize; do
  dir=build-$kind
  flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DMTF_WERROR=ON)
  [ "$kind" = sanitize ] && flags=(-DCMAKE_BUILD_TYPE=Debug -DMTF_SANITIZE=ON -DMTF_WERROR=ON)
  cmake -S . -B "$dir" "${flags[@]}"
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done

# The decoders, the sine stage, the device-MTF fit and the report page's
# picture run on several threads: the tests that compare one thread with
# several, and the page picture's, run once more under the thread
# sanitizer, which reports any data race as a failure.
export TSAN_OPTIONS="exitcode=86${TSAN_OPTIONS:+:$TSAN_OPTIONS}"
cmake -S . -B build-thread -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMTF_TSAN=ON -DMTF_WERROR=ON
cmake --build build-thread -j "$jobs" --target mtf mtf-target mtf-locate mtf-measure base_tests \
  image_tests e2e_tests device_mtf_tests report_tests measure_tests
ctest --test-dir build-thread --output-on-failure -j "$jobs" -R 'Thread|WorkCrew|MeasurePage'
