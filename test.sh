#!/usr/bin/env bash
# Builds Velurion and runs every test through ctest, headless.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
source "$top/tools/deps.sh"
velurion_install_deps
velurion_build "$top"
export QT_QPA_PLATFORM=offscreen
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
