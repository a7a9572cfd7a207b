#!/usr/bin/env bash
# Builds mtf and its tools twice (plain, and with address and undefined-
# behaviour sanitizers) and runs the whole test suite on both builds.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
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
