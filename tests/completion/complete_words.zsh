#!/usr/bin/env zsh
# complete_words.zsh FPATH_DIR WORD...: the words zsh completes for the
# command line WORD... (its last word the one completed, "" for a new word),
# one a line, sorted. Tab is typed into an interactive zsh on a
# pseudo-terminal; every match the completion functions add is printed as it
# is added, after a byte 1, and a byte 2 ends the completion.
zmodload zsh/zpty
fpath_dir=$1
shift
zpty z zsh -f -i
zpty -w z "fpath=(${(q)fpath_dir} \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'bindkey "^I" complete-word; ended() { print -r -- $'"'"'\x02'"'"'; }; comppostfuncs=(ended)'
zpty -w z 'compadd() { local -a hits; builtin compadd -A hits "$@"; builtin compadd "$@"; local h; for h in $hits; do print -r -- $'"'"'\x01'"'"'"$h"; done; }'
zpty -w -n z "${(j: :)@}"$'\t'
local out all=
for i in {1..100}; do
  while zpty -r -t z out; do all+=$out; done
  [[ $all == *$'\x02'* ]] && break
  sleep 0.1
done
zpty -d z
# A match's line may begin with the terminal's control sequences.
print -rl -- ${${(M)${(f)all//$'\r'/}:#*$'\x01'*}##*$'\x01'} | sort -u
