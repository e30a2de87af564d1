#!/bin/bash
# Shared by run.sh and test.sh: installs the missing Debian packages listed in
# packages.txt, then configures and builds the project with one of the presets
# of CMakePresets.json (plain, in build/, unless another is named), with the
# CMake options that follow it:
#
#     tools/setup.sh [PRESET [CMAKE_OPTION...]]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
PRESET="${1:-plain}"
shift $(($# > 0 ? 1 : 0))
CMAKE_OPTIONS=("$@")

missing_packages() {
    local pkg
    grep -v '^\s*#' "$ROOT/packages.txt" | grep -v '^\s*$' | while read -r pkg; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            echo "$pkg"
        fi
    done
}

install_missing_packages() {
    local missing
    missing="$(missing_packages)"
    [ -z "$missing" ] && return 0
    local sudo=""
    if [ "$(id -u)" -ne 0 ]; then
        sudo="sudo"
    fi
    echo "Installing Debian packages:" $missing
    $sudo apt-get update
    # shellcheck disable=SC2086
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends $missing
}

# The folder the preset builds in, as CMakePresets.json names it.
BuildFolder() {
    case "$PRESET" in
    plain) echo "$ROOT/build" ;;
    *) echo "$ROOT/build-$PRESET" ;;
    esac
}

configure_and_build() {
    local corpus_args=()
    if [ -d "$ROOT/../shared/corpus" ]; then
        corpus_args=("-DVORNALIS_CORPUS_DIR=$(cd "$ROOT/../shared/corpus" && pwd)")
    fi
    (cd "$ROOT" && cmake --preset "$PRESET" "${corpus_args[@]}" "${CMAKE_OPTIONS[@]}" >/dev/null)
    cmake --build "$(BuildFolder)" -j "$(nproc)"
}

install_missing_packages
configure_and_build
