#!/usr/bin/env bash
# Add, a Modify that moves the card, Delete and a Find that misses, each by
# a headless card manager on card files of 1,000 to 1,000,000 cards, beside
# a durable copy of the same file (cp FILE COPY && sync COPY .), with the
# peak memory of each edit's process. Best of three runs. An edit marked "+"
# is not the first after opening the file (see card_edit_run.cpp).
# Run by hand: bench/card_edits.sh [cards ...]
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1000 10000 100000 1000000)
cmake_options=-DQUENDLE_BENCH=ON build bench card_edit_run
run="$top/build/bench/bin/card_edit_run"
# The files go under $TMPDIR: point it at the disk to measure.
work_in_temporary quendle-edits-XXXXXX

now() { date +%s%N; }
ms() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b - a) / 1e6 }'; }
min() { awk -v a="$1" -v b="$2" 'BEGIN { print (b < a ? b : a) }'; }

printf '%9s %-8s %10s %10s %8s\n' cards edit ms "peak KiB" "x copy"
for n in "${sizes[@]}"; do
  # Cards in name order, NAME 0000000, NAME 0000002, ...
  awk -v n="$n" 'BEGIN {
    for (i = 0; i < n; i++)
      printf "%-30s%-30s%-91s", sprintf("NAME %07d", 2 * i), "1 MAIN STREET", ""
  }' > MASTER
  copy=999999
  for _ in 1 2 3; do
    rm -f COPY; sync
    start=$(now); cp MASTER COPY && sync COPY .; end=$(now)
    copy=$(min "$copy" "$(ms "$start" "$end")")
  done
  printf '%9d %-8s %10s %10s\n' "$n" copy "$copy" -
  for edit in add modify delete find add+ modify+ delete+; do
    best=999999; peak=0
    later=""; [ "${edit%+}" != "$edit" ] && later=later
    for _ in 1 2 3; do
      cp MASTER QUIL.DAT; sync
      read -r took kib < <("$run" "${edit%+}" $later)
      best=$(min "$best" "$took"); peak=$kib
    done
    ratio=$(awk -v a="$best" -v b="$copy" 'BEGIN { printf "%.2f", a / b }')
    printf '%9d %-8s %10s %10s %8s\n' "$n" "$edit" "$best" "$peak" "$ratio"
  done
  # Find's look through the file beside reading it once.
  cat=999999
  for _ in 1 2 3; do
    start=$(now); cat QUIL.DAT > /dev/null; end=$(now)
    cat=$(min "$cat" "$(ms "$start" "$end")")
  done
  printf '%9d %-8s %10s %10s\n' "$n" cat "$cat" -
done
