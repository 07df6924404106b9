#!/usr/bin/env bash
# Builds Velurion (Release) and starts it; an optional argument is a database file to open.
set -euo pipefail
top="$(cd "$(dirname "$0")" && pwd)"
source "$top/tools/deps.sh"
velurion_install_deps
velurion_build "$top"
exec "$top/build/src/app/velurion" "$@"
