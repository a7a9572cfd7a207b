#!/usr/bin/env bash
# Renders the generator's 1000 ppi 16-bit sine target and compares, in one
# run, the time of the aliasing test over all its profiles with the time
# libtiff needs to decode the image. Both programs are built as mtf is built
# (RelWithDebInfo). Exits non-zero when the aliasing test is the slower.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF >/dev/null
cmake --build build-bench -j 4 --target aliasing_bench mtf-target >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
skew=0.2
(cd "$work" && "$root/build-bench/tools/target_generator/mtf-target" --ppi 1000 --bits 16 \
  --skew "$skew" --noise 0.002 -o target >/dev/null)
read -r col row < <(awk '$1 == "outer_ul" { print $2, $3 }' "$work/target_truth.txt")
build-bench/bench/aliasing_bench "$work/target.tif" "$work/target.txt" "$col" "$row" 1000 "$skew"
