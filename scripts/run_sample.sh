#!/usr/bin/env bash
# Builds the five programs (installing what a fresh Debian machine lacks) and
# says where each is, renders the built-in sample target (500 ppi sine
# target, moderate blur) into a scratch folder and measures it with mtf in
# streamlined mode; prints the report. MTF_JOBS caps the build's job count.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
bash scripts/install_deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-release -j "${MTF_JOBS:-$(nproc 2>/dev/null || echo 2)}" \
  --target mtf mtf-measure mtf-report mtf-locate mtf-target >/dev/null
echo "Programs built:"
for program in mtf tools/measure/mtf-measure tools/report/mtf-report tools/locate/mtf-locate \
               tools/target_generator/mtf-target; do
  echo "  build-release/$program"
done
echo
scratch=$(mktemp -d "${TMPDIR:-/tmp}/mtf-sample-XXXXXX")
cd "$scratch"
"$root/build-release/tools/target_generator/mtf-target" -o sample > generator.txt
echo "Sample target in $scratch:"
cat generator.txt
echo
# The generator's last line is the command that measures the image: mtf
# reads its run options (none: an empty line) and the answer to "Process
# another image" (n) from standard input. The banner, menu and prompts go to
# standard error; they are kept in mtf_console.txt so that only the report
# shows. A normal end has status 1.
command=$(tail -n 1 generator.txt)
status=0
PATH="$root/build-release:$PATH" bash -c "$command" 2>mtf_console.txt || status=$?
if [ "$status" -ne 1 ]; then
  echo "mtf ended with status $status; its console output:" >&2
  cat mtf_console.txt >&2
  exit 1
fi
