#!/usr/bin/env bash
# Draws the README's printing pictures with the programs just built: the
# first page of an obbelin run on label paper and of a pindrel run on card
# paper. Run by the print_pictures build target:
# scripts/print_pictures.sh BIN_DIR OUT_DIR
set -euo pipefail
bin="$(cd "$1" && pwd)"
out="$(mkdir -p "$2" && cd "$2" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%-30s%-30s%-15s%-8s%-14s%-14s%-40s' "MILLER, ANNA" "12 LINDEN AVENUE" "SPRINGFIELD" \
  "IL" "217-555-0147" "" "Calls after 5 pm" > CARDS.DAT
QUENDLE_PAPER=label QUENDLE_LPT1="|'$bin/print_picture' '$out/labels.png'" \
  "$bin/obbelin" CARDS.DAT >/dev/null
QUENDLE_PAPER=card QUENDLE_LPT1="|'$bin/print_picture' '$out/card.png'" \
  "$bin/pindrel" CARDS.DAT >/dev/null
