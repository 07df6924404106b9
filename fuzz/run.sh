#!/usr/bin/env bash
# Builds the libFuzzer targets of the import loaders and of reading SQL with AddressSanitizer and runs each for a
# bounded time. Usage: fuzz/run.sh [seconds per target, default 60]
# VELURION_FUZZ_OUT sets the build folder (default build-fuzz beside the sources). New inputs that
# the fuzzer keeps go to the build folder; fuzz/corpus holds the seeds kept in the repository.
set -euo pipefail
secs="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(dirname "$here")"
out="${VELURION_FUZZ_OUT:-$top/build-fuzz}"
command -v clang++ >/dev/null || { echo "clang++ not found: apt-get install clang libclang-rt-14-dev" >&2; exit 1; }

CC=clang CXX=clang++ cmake -S "$top" -B "$out" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELURION_FUZZ=ON \
    -DVELURION_BUILD_TESTS=OFF -DVELURION_BUILD_BENCH=OFF >/dev/null
cmake --build "$out" -j"$(nproc)" --target fuzz_xml fuzz_tsv fuzz_sql

for target in xml tsv sql; do
    corpus="$out/corpus_$target"
    mkdir -p "$corpus"
    cp -n "$here/corpus/$target"/* "$corpus"/ 2>/dev/null || true
    dict=()
    [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
    echo "== running fuzz_$target for ${secs}s"
    "$out/fuzz/fuzz_$target" "${dict[@]}" -max_total_time="$secs" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 "$corpus"
done
