#!/usr/bin/env bash
# Builds Velurion with AddressSanitizer and UndefinedBehaviorSanitizer into build-asan/ and runs
# every test there through ctest, headless. Arguments go to ctest (e.g. -R database).
#
# LeakSanitizer is off: it stops the process under ptrace-restricted sandboxes like this one, and
# the Firebird client and Qt keep their process-wide allocations until exit by design.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELURION_SANITIZE_BUILD:-$top/build-asan}"
source "$top/tools/deps.sh"
velurion_install_deps
flags="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DVELURION_BUILD_BENCH=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" -j"$(nproc)"
velurion_test_environment
# The child processes the tests start (velurion-cli, isql-fb) inherit these.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:halt_on_error=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$build"
ctest --output-on-failure -j"$(nproc)" --timeout 1800 "$@"
