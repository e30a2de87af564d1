#!/bin/bash
# The project's version is the newest release everywhere a release is named:
# CHANGELOG.md, the Debian changelog, the AppStream metadata and the manual
# pages; CHANGELOG.md and the AppStream metadata give it the same date.
# Usage: ReleaseTest.sh SOURCE_DIR VERSION APP_ID
set -euo pipefail
source_dir=$1 version=$2 app_id=$3
failures=0

expect() {
    if [[ $2 != "$3" ]]; then
        echo "$1 names [$2], expected [$3]"
        failures=1
    fi
}

heading=$(grep -m1 '^## ' "$source_dir/CHANGELOG.md")
expect CHANGELOG.md "$(sed -E 's/^## ([^ ]+).*/\1/' <<<"$heading")" "$version"
changelog_date=$(sed -nE 's/^## [^ ]+ \(([0-9-]+)\)$/\1/p' <<<"$heading")

debian=$(head -n1 "$source_dir/packaging/changelog")
expect packaging/changelog "$(sed -E 's/^vornalis \(([^)]+)\).*/\1/' <<<"$debian")" "$version"

release=$(grep -m1 '<release ' "$source_dir/resources/$app_id.metainfo.xml")
expect "the metainfo" "$(sed -E 's/.*version="([^"]+)".*/\1/' <<<"$release")" "$version"
expect "the metainfo" "$(sed -E 's/.*date="([^"]+)".*/\1/' <<<"$release")" "$changelog_date"

for page in "$source_dir"/packaging/*.1; do
    title=$(grep -m1 '^\.TH ' "$page")
    expect "$(basename "$page")" "$(sed -E 's/.*"Vornalis ([^"]+)".*/\1/' <<<"$title")" "$version"
done
exit $failures
