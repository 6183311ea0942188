#!/usr/bin/env bash
# complete_words.sh FILE|--installed WORD... : the words bash completes for
# the last WORD of the command line WORD..., one a line, sorted. FILE is a
# completion script to load; --installed loads the program's completion as
# bash-completion finds it when the program is first completed.
set -u
source /usr/share/bash-completion/bash_completion
script=$1
shift
if [ "$script" = --installed ]; then
  _completion_loader "$1"
else
  source "$script"
fi
COMP_WORDS=("$@")
COMP_CWORD=$(($# - 1))
COMP_LINE="$*"
COMP_POINT=${#COMP_LINE}
spec=$(complete -p "$1") || exit 1
function=${spec#*-F }
function=${function%% *}
# Outside a real completion compopt complains; what is offered is the same.
"$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}" 2>/dev/null
printf '%s\n' "${COMPREPLY[@]}" | sort
