#!/usr/bin/env bash
# Builds the libFuzzer targets of the import loaders with AddressSanitizer and runs each for a
# bounded time. Usage: fuzz/run.sh [seconds per target, default 60]
# VELURION_FUZZ_OUT sets the build folder (default build-fuzz beside the sources).
set -euo pipefail
secs="${1:-60}"
here="$(cd "$(dirname "$0")" && pwd)"
top="$(dirname "$here")"
out="${VELURION_FUZZ_OUT:-$top/build-fuzz}"
cxx="${CXX_FUZZ:-clang++}"
command -v "$cxx" >/dev/null || { echo "clang++ not found: apt-get install clang libclang-rt-14-dev" >&2; exit 1; }
moc="$(qtpaths6 --query QT_HOST_LIBEXECS 2>/dev/null || echo /usr/lib/qt6/libexec)/moc"
mkdir -p "$out"

db="$top/src/database"
sources=(
    "$db/FieldType.cpp" "$db/RegionalSettings.cpp" "$db/ColumnTable.cpp" "$db/FieldText.cpp"
    "$db/Dataset.cpp" "$db/MemoryDataset.cpp"
    "$top/src/export/XmlNazvy.cpp"
    "$top/src/import/ChybaNacteni.cpp" "$top/src/import/NacitaniSouboru.cpp"
)
"$moc" "$db/Dataset.h" -o "$out/moc_Dataset.cpp"
"$moc" "$db/MemoryDataset.h" -o "$out/moc_MemoryDataset.cpp"
# shellcheck disable=SC2207
qt=($(pkg-config --cflags --libs Qt6Core))
flags=(-std=c++17 -O1 -g -fPIC -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined
       -I"$db" -I"$top/src/export" -I"$top/src/import")

for target in xml tsv; do
    def=()
    [ "$target" = xml ] && def=(-DVELURION_FUZZ_XML)
    echo "== building fuzz_$target"
    "$cxx" "${flags[@]}" "${def[@]}" "$here/NacitaniFuzz.cpp" "${sources[@]}" \
        "$out/moc_Dataset.cpp" "$out/moc_MemoryDataset.cpp" "${qt[@]}" -o "$out/fuzz_$target"
done

for target in xml tsv; do
    corpus="$out/corpus_$target"
    mkdir -p "$corpus"
    cp -n "$here/corpus/$target"/* "$corpus"/ 2>/dev/null || true
    dict=()
    [ -f "$here/$target.dict" ] && dict=(-dict="$here/$target.dict")
    echo "== running fuzz_$target for ${secs}s"
    "$out/fuzz_$target" "${dict[@]}" -max_total_time="$secs" -max_len=65536 -timeout=20 -rss_limit_mb=4096 \
        -print_final_stats=1 "$corpus"
done
