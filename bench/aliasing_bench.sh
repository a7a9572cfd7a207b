#!/usr/bin/env bash
# Builds the mtf core as the program is built (RelWithDebInfo) and compares the time of the aliasing test over
# all profiles of a 1000 ppi 16-bit sine target with the time libtiff needs to
# decode the same image. Exits non-zero when the aliasing test is slower.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j 4 --target aliasing_bench >/dev/null
build-bench/bench/aliasing_bench
