#!/usr/bin/env bash
# Builds the benchmarks (Release), makes the fixtures once and prints the table of cases.
# Options go to run.py: --reps N, --sizes 10k,100k,1m. Environment: VELURION_BENCH_BUILD (build
# folder), VELURION_BENCH_DATA (fixture folder, kept between runs).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELURION_BENCH_BUILD:-$top/build-bench-release}"
data="${VELURION_BENCH_DATA:-/tmp/velurion-bench}"

cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Release -DVELURION_BUILD_TESTS=OFF >/dev/null
cmake --build "$build" --target velurion_bench velurion_bench_bare velurion_bench_gui -j"$(nproc)" >/dev/null
# The batch tool is measured when it builds; its cases are skipped otherwise.
cmake --build "$build" --target velurion-cli -j"$(nproc)" >/dev/null 2>&1 || rm -f "$build/src/cli/velurion-cli"
# So is the export from a server on the loopback, when the server helper builds.
cmake --build "$build" --target velurion_bench_server -j"$(nproc)" >/dev/null 2>&1 ||
    rm -f "$build/bench/velurion_bench_server"

# The embedded engine takes any user; isql-fb reads the same from the environment.
export ISC_USER=SYSDBA ISC_PASSWORD=masterkey
"$build/bench/velurion_bench" fixture "$data"
# Without forced writes, so the disk's flush latency does not add noise to every transaction start.
for db in "$data"/*.fdb; do gfix -write async "$db"; done
exec python3 "$top/bench/run.py" "$build" "$data" --markdown "$top/bench/RESULTS.md" "$@"
