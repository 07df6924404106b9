#!/usr/bin/env bash
# Builds Velurion and runs every test through ctest, headless.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
source "$top/tools/deps.sh"
velurion_install_deps
velurion_build "$top"
# The benchmarks are not part of the program, but they must keep building with it.
cmake --build "$top/build" -j"$(nproc)" \
    --target velurion_bench velurion_bench_bare velurion_bench_gui velurion_bench_server
velurion_test_environment
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
