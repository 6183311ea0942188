#!/usr/bin/env bash
# Draws the README's printing pictures with the programs just built: the
# label obbelin prints and the card pindrel prints of a sample card with a
# full address (the second page of each run; the first is the run's title).
# Run by the print_pictures build target:
# scripts/print_pictures.sh BIN_DIR PRINT_PICTURE OUT_DIR
set -euo pipefail
bin="$(cd "$1" && pwd)"
tool="$2"
out="$(mkdir -p "$3" && cd "$3" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"
printf '%-30s%-30s%-15s%-8s%-14s%-14s%-40s' "MILLER, ANNA" "12 LINDEN AVENUE" "SPRINGFIELD" \
  "IL 62704" "217-555-0147" "217-555-0199" "Calls after 5 pm" > CARDS.DAT
QUENDLE_PAPER=label QUENDLE_LPT1="|'$tool' '$out/labels.png' 2" "$bin/obbelin" CARDS.DAT >/dev/null
QUENDLE_PAPER=card QUENDLE_LPT1="|'$tool' '$out/card.png' 2" "$bin/pindrel" CARDS.DAT >/dev/null
