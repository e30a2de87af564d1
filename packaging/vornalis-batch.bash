# bash completion for vornalis-batch: its options, the values they take, and
# folders for SOURCE and DEST.

_vornalis_batch() {
    local cur prev
    cur=${COMP_WORDS[COMP_CWORD]}
    prev=${COMP_WORDS[COMP_CWORD - 1]}
    local options='--list --binding= --format= --gutter= --prefix= --digits= --pad= --pairs --creep= --rotate-back
        --duplex= --backs= --backs-turn --page-numbers --page-numbers= --steps --dummy= --duplex-test= --preview=
        --pdf= --dpi= --paper= --scale= --margin= --keep-colour --align= --jobs= --split-wide --split-overlap=
        --blank-before= --signature= --quiet --help --version'

    # Bash splits "--format=P" into three words when COMP_WORDBREAKS holds "="
    # (its default); otherwise the word is whole and each reply repeats the
    # option before the value.
    local option=$prev value=$cur lead=
    if [[ $cur == --*=* ]]; then
        option=${cur%%=*}
        value=${cur#*=}
        lead=$option=
    elif [[ $cur == = ]]; then
        value=
    elif [[ $prev == = ]]; then
        option=${COMP_WORDS[COMP_CWORD - 2]}
    fi

    local choices=
    case $option in
    --binding) choices='right left' ;;
    --format) choices='PNG JPG BMP' ;;
    --pad) choices='end before-last' ;;
    --duplex) choices='short long manual' ;;
    --backs) choices='same reverse' ;;
    --page-numbers) choices='outside' ;;
    --dpi) choices='page 300 600' ;;
    --paper) choices='A3 A4 A5 B4 B5 letter legal tabloid half-letter' ;;
    --scale) choices='fit shrink actual' ;;
    --align) choices='top centre bottom' ;;
    --preview | --pdf | --duplex-test)
        compopt -o filenames
        mapfile -t COMPREPLY < <(compgen -f -- "$value")
        return
        ;;
    --gutter | --prefix | --digits | --creep | --margin | --jobs | --dummy | --split-overlap | --blank-before | --signature)
        COMPREPLY=()
        return
        ;;
    esac
    if [[ -n $choices ]]; then
        mapfile -t COMPREPLY < <(compgen -P "$lead" -W "$choices" -- "$value")
        return
    fi

    local word ended=
    for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
        [[ $word == -- ]] && ended=yes
    done
    if [[ -z $ended && $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        if [[ ${COMPREPLY[0]-} == *= ]]; then
            compopt -o nospace
        fi
        return
    fi
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -d -- "$cur")
}

complete -F _vornalis_batch vornalis-batch
