#!/bin/bash
# The Debian package that `cpack -G DEB` makes from the build folder.
#   build:   makes it into BUILD_DIR/package-test
#   unpack:  checks its name and control fields, unpacks it into a scratch root,
#            checks that every file is in its place and that the command line runs
#   lintian: runs lintian on it; errors fail, warnings are shown
# Usage: PackageTest.sh STEP BUILD_DIR CPACK VERSION APP_ID WITH_WINDOW(ON|OFF)
set -euo pipefail
step=$1 build=$2 cpack=$3 version=$4 app_id=$5 with_window=$6
work=$build/package-test

skip() {
    echo "SKIPPED: $1"
    exit 77
}
fail() {
    echo "FAILED: $1"
    exit 1
}

command -v dpkg-deb >/dev/null || skip "dpkg-deb (Debian package dpkg) is not installed: no package to check"
package=$work/vornalis_${version}_$(dpkg --print-architecture).deb

build_package() {
    rm -rf "$work"
    mkdir -p "$work"
    if ! "$cpack" -G DEB -B "$work" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1; then
        cat "$work/cpack.log"
        fail "cpack -G DEB failed"
    fi
    [[ -f $package ]] || fail "cpack made no $(basename "$package"): $(ls "$work")"
}

# The expected value is a glob pattern.
expect_field() {
    local value
    value=$(dpkg-deb --field "$package" "$1")
    # shellcheck disable=SC2053
    [[ $value == $2 ]] || fail "$1 is [$value], expected [$2]"
}

check_control_fields() {
    expect_field Package vornalis
    expect_field Version "$version"
    expect_field Section graphics
    expect_field Depends '*fonts-ipafont-gothic*'
    expect_field Maintainer '?*<?*@?*>'
    local libraries=(libc6 libstdc++6 libpng16-16 libjpeg62-turbo zlib1g 'libicu[0-9]*')
    [[ $with_window == ON ]] && libraries+=(libqt6widgets6)
    local library
    for library in "${libraries[@]}"; do
        expect_field Depends "*$library (>= *"
    done
    local description
    description=$(dpkg-deb --field "$package" Description)
    [[ $(wc -l <<<"$description") -ge 4 ]] || fail "the description has no long text: [$description]"
}

check_installed_files() {
    local root=$work/root
    rm -rf "$root"
    dpkg-deb -x "$package" "$root"
    local files=(
        usr/bin/vornalis-batch
        usr/share/man/man1/vornalis-batch.1.gz
        usr/share/bash-completion/completions/vornalis-batch
        usr/share/doc/vornalis/copyright
        usr/share/doc/vornalis/changelog.gz
    )
    if [[ $with_window == ON ]]; then
        files+=(
            usr/bin/Vornalis
            usr/share/man/man1/Vornalis.1.gz
            "usr/share/applications/$app_id.desktop"
            "usr/share/metainfo/$app_id.metainfo.xml"
            "usr/share/icons/hicolor/scalable/apps/$app_id.svg"
        )
        local size
        for size in 16 24 32 48 64 128 256; do
            files+=("usr/share/icons/hicolor/${size}x$size/apps/$app_id.png")
        done
    fi
    local file
    for file in "${files[@]}"; do
        [[ -f $root/$file ]] || fail "the package holds no /$file"
    done
    for file in "$root"/usr/share/man/man1/*.gz "$root"/usr/share/doc/vornalis/changelog.gz; do
        gzip -t "$file" || fail "$file is no gzip file"
    done
    for file in "$root"/usr/bin/*; do
        [[ -x $file ]] || fail "$file is not executable"
        if readelf --section-headers "$file" | grep -qE '\.(symtab|debug_info)'; then
            fail "$file is not stripped"
        fi
    done
    local shown
    shown=$("$root/usr/bin/vornalis-batch" --version)
    [[ $shown == "vornalis-batch $version" ]] || fail "the unpacked vornalis-batch --version printed [$shown]"
}

run_lintian() {
    command -v lintian >/dev/null || skip "lintian is not installed: the package was not checked by it"
    [[ -f $package ]] || fail "no package to check; the build step makes it"
    lintian --fail-on error --display-level '>=warning' "$package" 2>&1 |
        { grep -v 'running with root privileges' || true; }
}

case $step in
build) build_package ;;
unpack)
    [[ -f $package ]] || fail "no package to check; the build step makes it"
    check_control_fields
    check_installed_files
    ;;
lintian) run_lintian ;;
*) fail "unknown step $step" ;;
esac
