#!/bin/bash
# Every option that `vornalis-batch --help` shows is described in its manual page.
# Usage: ManPageTest.sh VORNALIS_BATCH MAN_PAGE
set -euo pipefail
source "$(dirname "$0")/HelpOptions.sh"
batch=$1
page=$2

# In roff a minus sign is written "\-".
text=$(sed 's/\\-/-/g' "$page")
options=$(help_options "$batch")
[[ -n $options ]] || { echo "--help names no option"; exit 1; }
missing=0
while read -r option; do
    if ! grep -qE -- "(^|[^A-Za-z0-9-])${option}([^A-Za-z0-9-]|$)" <<<"$text"; then
        echo "$page does not describe $option"
        missing=1
    fi
done <<<"$options"
exit $missing
