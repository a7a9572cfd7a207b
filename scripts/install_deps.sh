#!/usr/bin/env bash
# Installs the Debian packages needed to build and test mtf, clang and its
# fuzzer runtime included, and the headless browser and XML checker that
# test the report page. Does nothing when they are all present already.
set -euo pipefail
packages=(cmake make g++ pkg-config libtiff-dev libgtest-dev libgmock-dev libpng-dev libjpeg62-turbo-dev librsvg2-bin
  libtiff-tools netpbm clang libclang-rt-14-dev
  chromium fonts-dejavu-core libxml2-utils)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update
"${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
