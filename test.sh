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
export QT_QPA_PLATFORM=offscreen
# The embedded engine's lock folder (/tmp/firebird) belongs to the firebird group; a user outside it
# gets a folder of their own, which the tests and the programs they start share.
if [ -z "${FIREBIRD_LOCK:-}" ] && [ -e /tmp/firebird ] && ! { [ -w /tmp/firebird ] && [ -x /tmp/firebird ]; }; then
    export FIREBIRD_LOCK="${TMPDIR:-/tmp}/velurion-firebird-lock-$(id -u)"
    mkdir -p -m 700 "$FIREBIRD_LOCK"
fi
cd "$top/build"
ctest --output-on-failure -j"$(nproc)" "$@"
