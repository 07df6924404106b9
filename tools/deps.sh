#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, when any is missing.
# Sourced by run.sh and test.sh; as a non-root user it prints the command instead.
VELURION_PACKAGES=(
    cmake g++ make pkg-config clang-format
    qt6-base-dev libqscintilla2-qt6-dev
    firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
    qtkeychain-qt6-dev gnome-keyring libsecret-1-0 dbus-daemon dbus-bin
    zlib1g-dev libgtest-dev libsimpleini-dev libicu-dev
    fonts-liberation2 fonts-dejavu-core qt6-translations-l10n
    libxml2-utils python3 python3-html5lib firebird3.0-examples
)

velurion_install_deps() {
    local missing=()
    local p
    for p in "${VELURION_PACKAGES[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    if [ "$(id -u)" -ne 0 ]; then
        echo "Missing packages. Install them with:" >&2
        echo "  sudo apt-get update && sudo apt-get install -y --no-install-recommends ${missing[*]}" >&2
        return 1
    fi
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -q && apt-get install -y -q --no-install-recommends "${missing[@]}"
}

velurion_build() {
    local top="$1"
    cmake -S "$top" -B "$top/build" -DCMAKE_BUILD_TYPE=Release >/dev/null || return 1
    cmake --build "$top/build" -j"$(nproc)"
}

# The environment every test run needs: headless Qt, and for a user outside the firebird group
# (the embedded engine's lock folder /tmp/firebird is theirs) a lock folder of the user's own,
# which the tests and the programs they start share.
velurion_test_environment() {
    export QT_QPA_PLATFORM=offscreen
    if [ -z "${FIREBIRD_LOCK:-}" ] && [ -e /tmp/firebird ] && ! { [ -w /tmp/firebird ] && [ -x /tmp/firebird ]; }; then
        export FIREBIRD_LOCK="${TMPDIR:-/tmp}/velurion-firebird-lock-$(id -u)"
        mkdir -p -m 700 "$FIREBIRD_LOCK"
    fi
}
