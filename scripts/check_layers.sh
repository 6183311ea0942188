#!/usr/bin/env bash
# Checks that includes run only downward: a file may include its own folder
# and the folders listed below for it (and what those may include). Prints
# each file and include that runs upward or sideways, and fails if any does.
set -euo pipefail
cd "$(dirname "$0")/.."

# folder: the folders directly below it.
declare -A below=(
  [platform/os]=""
  [platform/screen]="platform/os"
  [platform/devices]="platform/os"
  [platform/terminal]="platform/screen"
  [platform/pages]="platform/screen platform/devices"
  [cardfile]="platform/os"
  [maint]="cardfile platform/screen"
  [export]="cardfile platform/screen platform/devices"
  [manager/session]="cardfile platform/screen platform/devices"
  [manager/editing]="platform/screen"
  [manager/card_screen]="manager/session"
  [manager/cards]="manager/card_screen manager/editing"
  [manager/files]="manager/cards"
  [manager/devices]="manager/card_screen manager/editing"
  [manager]="manager/files manager/devices platform/terminal"
  [interchange/text]="cardfile platform/screen"
  [interchange/formats/vcard]="interchange/text"
  [interchange/formats]="interchange/formats/vcard"
  [interchange/vdir]="interchange/text"
  [interchange]="interchange/formats interchange/vdir"
  [picture]="manager platform/pages"
)

# Every folder a folder may reach, itself included.
declare -A reach=()
reachable() {
  local folder=$1 out=$1 next
  for next in ${below[$folder]}; do out+=" $(reachable "$next")"; done
  echo "$out"
}
for folder in "${!below[@]}"; do reach[$folder]=" $(reachable "$folder" | tr ' ' '\n' | sort -u | tr '\n' ' ')"; done

# The sources are listed first, so that a failing listing stops the check
# rather than leaving nothing to check.
sources=$(git ls-files '*.cpp' '*.h' | grep -Ev '^(tests|bench|fuzz)/')
[ -n "$sources" ] || { echo "check_layers: no sources found"; exit 1; }
failed=0
while IFS= read -r file; do
  folder=$(dirname "$file")
  if [ -z "${below[$folder]+set}" ]; then
    echo "check_layers: $file: its folder $folder has no place in the layers (scripts/check_layers.sh)"
    failed=1
    continue
  fi
  while IFS= read -r include; do
    target=$(dirname "$include")
    case "${reach[$folder]}" in *" $target "*) ;; *)
      echo "check_layers: $file includes \"$include\": $target is not below $folder"
      failed=1 ;;
    esac
  done < <(sed -n 's/^#include "\([^"]*\)".*/\1/p' "$file")
done <<< "$sources"
exit $failed
