#!/usr/bin/env bash
# obbelin of N cards (default 10,000) on label paper to the PDF printer
# (N + 1 pages) beside the same run to a plain printer file: seconds (best
# of three) and peak memory of each. Goal: under 1 s and under 64 MiB.
# Run by hand: bench/pdf_labels.sh [cards]
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cards="${1:-10000}"
need /usr/bin/time time
build release obbelin
obbelin="$top/build/release/bin/obbelin"
work_in_temporary

awk -v n="$cards" 'BEGIN {
  for (i = 0; i < n; i++) {
    printf "%-30s%-30s%-15s%-8s%-14s%-14s%-40s", sprintf("NAME %07d", i), "1 MAIN STREET",
           "SPRINGFIELD", "IL", "217-555-0100", "", "A NOTE"
  }
}' > CARDS.DAT
export QUENDLE_PAPER=label

# run LABEL TARGET: best of three wall-clock seconds, and peak KiB.
run() {
  local label="$1" target="$2" best=999999 secs kib
  for _ in 1 2 3; do
    : > lpt.out
    QUENDLE_LPT1="$target" /usr/bin/time -f "%e %M" -o time.out "$obbelin" CARDS.DAT >/dev/null
    read -r secs kib < time.out
    best=$(awk -v x="$secs" -v y="$best" 'BEGIN { print (x < y ? x : y) }')
  done
  printf '%-24s %6.2f s %8d KiB\n' "$label" "$best" "$kib"
}

echo "obbelin, $cards cards on label paper"
run "plain printer file" "$work/lpt.out"
run "pdf:labels.pdf" "pdf:$work/labels.pdf"
pages=$(pdfinfo labels.pdf | awk '/^Pages:/ { print $2 }')
echo "labels.pdf: $pages pages, $(stat -c %s labels.pdf) bytes"
