#!/usr/bin/env bash
# Fails when a tracked C++ file differs from .clang-format; prints the places.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
