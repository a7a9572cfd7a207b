#!/usr/bin/env bash
# Builds mtf (installing what a fresh Debian machine lacks) and starts it in
# the current folder, passing on any arguments. Started without arguments,
# mtf works in its own folder (build-release/), so MTFOUT.txt is written there.
set -euo pipefail
here=$(pwd)
cd "$(dirname "$0")/.."
bash tools/install_deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-release -j "${MTF_JOBS:-$(nproc 2>/dev/null || echo 2)}" --target mtf
mtf=$(pwd)/build-release/mtf
cd "$here"
exec "$mtf" "$@"
