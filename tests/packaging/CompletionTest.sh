#!/bin/bash
# The bash completion of vornalis-batch: every long option `--help` shows, the
# values of the options that take a fixed set, and folders for SOURCE and DEST.
# Usage: CompletionTest.sh VORNALIS_BATCH COMPLETION_FILE
set -uo pipefail
source "$(dirname "$0")/HelpOptions.sh"
batch=$(realpath -- "$1")
# compopt works only inside a completion that bash itself runs.
compopt() { :; }
source "$2"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/pages" "$scratch/spreads" "$scratch/-odd"
touch "$scratch/page.png"
cd "$scratch" || exit 1

failures=0
# Completes the words after the program name, the last one being completed,
# and compares the replies (sorted, one line) with the expected ones.
check() {
    local expected=$1
    shift
    COMP_WORDS=(vornalis-batch "$@")
    COMP_CWORD=$#
    COMPREPLY=()
    _vornalis_batch
    local replies
    replies=$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)
    if [[ $replies != "$expected" ]]; then
        echo "completing [$*]: got [$replies], expected [$expected]"
        failures=1
    fi
}

# Values, with "=" split off as bash does by default, whole, and as the next word.
check 'BMP JPG PNG' --format =
check 'JPG' --format = J
check '--format=JPG' --format=J
check 'BMP JPG PNG' --format ''
check 'left right' --binding =
check '--binding=left' --binding=l
check 'left right' --list --binding ''
check 'A3 A4 A5' --paper = A
check '--scale=shrink' --scale=s
check 'bottom centre top' --align ''
check 'long manual short' --duplex =
check '--backs=reverse' --backs=r
check 'outside' --page-numbers =
# Values that are the user's own get no suggestion.
check '' --gutter =
check '' --margin = 3
check '' --prefix ''
check '' --digits = 3
# Options, then folders but no files for SOURCE and DEST, also after other words.
check '--list' --binding=right --l
check '-odd pages spreads' ''
check 'pages' --format=PNG p
check 'spreads' pages s
# After "--" a word starting with "-" is a folder.
check '-odd' -- -

# Every long option of --help is offered.
offered=$(COMP_WORDS=(vornalis-batch --) COMP_CWORD=1 && _vornalis_batch && printf '%s\n' "${COMPREPLY[@]}")
while read -r option; do
    [[ $option == --* ]] || continue
    if ! grep -qE -- "^${option}=?$" <<<"$offered"; then
        echo "the completion does not offer $option"
        failures=1
    fi
done < <(help_options "$batch")
exit $failures
