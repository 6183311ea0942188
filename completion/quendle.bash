# Bash completion for Quendle's programs. Installed once as "quendle", with a
# link of that file for each other program, so bash-completion loads it for
# whichever is typed first.

# Files whose names end in one of the extensions `$1` ("vcf|csv", small or
# capital letters) and directories; any file where no such file matches.
_quendle_files() {
    local before=${#COMPREPLY[@]} entry
    _filedir "$1"
    for entry in "${COMPREPLY[@]:before}"; do
        [[ -d $entry ]] || return 0
    done
    COMPREPLY=("${COMPREPLY[@]:0:before}")
    _filedir
}

# The DOS device names in `$@` that start as the current word does, in any case.
_quendle_devices() {
    local device
    for device in "$@"; do
        [[ ${device,,} == "${cur,,}"* ]] && COMPREPLY+=("$device")
    done
}

_quendle_card_files() {
    _quendle_files dat
}

# quendle [DIRECTORY]
_quendle() {
    local cur prev words cword
    _init_completion || return
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
    elif ((cword == 1)); then
        _filedir -d
    fi
}

# The utilities: the position of the current word among the operands picks
# card files, other files or devices.
_quendle_utility() {
    local cur prev words cword
    _init_completion || return
    if [[ $cur == -* ]]; then
        ((cword == 1)) && COMPREPLY=($(compgen -W '--help --version' -- "$cur"))
        return
    fi
    case ${words[0]##*/}:$cword in
        divarn:[123] | trunsel:*)
            _quendle_card_files
            ;;
        lorvent:1 | sandrick:1 | pindrel:1 | obbelin:1)
            _quendle_card_files
            _quendle_devices CON NUL
            ;;
        lorvent:2 | sandrick:2)
            _filedir
            _quendle_devices CON LPT1 PRN COM1 COM2 NUL
            ;;
    esac
}

# cardport import|export|sync: its options and formats, and the files each
# command takes.
_cardport() {
    local cur prev words cword split
    _init_completion -s || return
    if ((cword == 1)); then
        COMPREPLY=($(compgen -W 'import export sync --help --version' -- "$cur"))
        return
    fi
    local command=${words[1]}
    case $prev in
        --from)
            [[ $command == import ]] && COMPREPLY=($(compgen -W 'vcard csv json vdir' -- "$cur"))
            return
            ;;
        --to)
            [[ $command == export ]] && COMPREPLY=($(compgen -W 'vcard csv json' -- "$cur"))
            return
            ;;
    esac
    $split && return

    # The operands before the current word, and the format chosen.
    local i operands=0 format= ended=false
    for ((i = 2; i < cword; i++)); do
        if ! $ended && [[ ${words[i]} == --from || ${words[i]} == --to ]]; then
            format=${words[i + 1]}
            ((i++))
        elif ! $ended && [[ ${words[i]} == --from=* || ${words[i]} == --to=* ]]; then
            format=${words[i]#*=}
        elif ! $ended && [[ ${words[i]} == -- ]]; then
            ended=true
        elif $ended || [[ ${words[i]} != --* ]]; then
            ((operands++))
        fi
    done

    if [[ $cur == -* ]] && ! $ended; then
        case $command in
            import) COMPREPLY=($(compgen -W '--from --verbose' -- "$cur")) ;;
            export) COMPREPLY=($(compgen -W '--to' -- "$cur")) ;;
        esac
        return
    fi
    case $command:$operands in
        import:*)
            # Sources of the format chosen, else of any format cardport reads;
            # the card file they go into, last.
            case $format in
                vcard) _quendle_files 'vcf|vcard|dat' ;;
                csv) _quendle_files 'csv|dat' ;;
                json) _quendle_files 'json|dat' ;;
                vdir) _filedir -d ;;
                *) _quendle_files 'vcf|vcard|csv|json|dat' ;;
            esac
            ;;
        export:0 | sync:0)
            _quendle_card_files
            ;;
        export:1)
            case $format in
                vcard) _quendle_files 'vcf|vcard' ;;
                csv) _quendle_files csv ;;
                json) _quendle_files json ;;
                *) _quendle_files 'vcf|vcard|csv|json' ;;
            esac
            ;;
        sync:1)
            _filedir -d
            ;;
    esac
}

complete -F _quendle quendle
complete -F _quendle_utility divarn trunsel lorvent sandrick pindrel obbelin
complete -F _cardport cardport
