#!/usr/bin/env bash
# Times each utility on a card file of N cards (default 100,000) against cp
# and cat of the same file, and reports the ratios and peak memory.
# Run by hand: bench/utilities.sh [cards]
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cards="${1:-100000}"
need /usr/bin/time time
build release
bin="$top/build/release/bin"
work_in_temporary

# Cards in name order, every tenth one deleted, so that pack and split have work.
awk -v n="$cards" 'BEGIN {
  for (i = 0; i < n; i++) {
    name = (i % 10 == 9) ? "~" : sprintf("NAME %07d", i)
    printf "%-30s%-30s%-15s%-8s%-14s%-14s%-40s", name, "1 MAIN STREET", "SPRINGFIELD", "IL",
           "217-555-0100", "", "A NOTE"
  }
}' > CARDS.DAT
size=$(stat -c %s CARDS.DAT)
echo "card file: $cards cards, $size bytes"

# measure LABEL COMMAND...: prints seconds and peak KiB, keeps seconds in $secs.
measure() {
  local label="$1"; shift
  /usr/bin/time -f "%e %M" -o time.out "$@" >/dev/null 2>&1 || true
  read -r secs kib < time.out
  printf '%-28s %8.3f s %8d KiB' "$label" "$secs" "$kib"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "  %.2fx\n", (b > 0 ? a / b : 0) }'; }

best() {  # best of three runs of a command, in seconds (nanosecond clock)
  local b=999999 start end
  for _ in 1 2 3; do
    rm -f copy.dat T1.DAT T2.DAT out.txt out.asc; : > lpt.out
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s%N)
    b=$(awk -v x="$(( end - start ))" -v y="$b" 'BEGIN { x /= 1e9; print (x < y ? x : y) }')
  done
  echo "$b"
}

cp_s=$(best cp CARDS.DAT copy.dat)
cat_s=$(best sh -c 'cat CARDS.DAT > out.txt')
printf "cp  %.4f s   cat %.4f s (best of three)\n" "$cp_s" "$cat_s"

cp CARDS.DAT PACK.DAT
t=$(best sh -c "cp CARDS.DAT PACK.DAT && $bin/trunsel PACK.DAT")
pk=$(best cp CARDS.DAT PACK.DAT)
net=$(awk -v a="$t" -v b="$pk" 'BEGIN { print a - b }')
printf '%-10s %8.3f s  vs cp %s\n' trunsel "$net" "$(ratio "$net" "$cp_s")"
cp CARDS.DAT PACK.DAT; measure "trunsel (peak memory)" "$bin/trunsel" PACK.DAT; echo

t=$(best "$bin/divarn" CARDS.DAT T1.DAT T2.DAT "NAME 0050000")
printf '%-10s %8.3f s  vs cp %s\n' divarn "$t" "$(ratio "$t" "$cp_s")"
rm -f T1.DAT T2.DAT; measure "divarn (peak memory)" "$bin/divarn" CARDS.DAT T1.DAT T2.DAT "NAME 0050000"; echo

for prog in lorvent sandrick; do
  t=$(best "$bin/$prog" CARDS.DAT out.txt)
  printf '%-10s %8.3f s  vs cat %s\n' "$prog" "$t" "$(ratio "$t" "$cat_s")"
  rm -f out.txt; measure "$prog (peak memory)" "$bin/$prog" CARDS.DAT out.txt; echo
done
for prog in pindrel obbelin; do
  t=$(best env QUENDLE_LPT1="$work/lpt.out" "$bin/$prog" CARDS.DAT)
  printf '%-10s %8.3f s  vs cat %s\n' "$prog" "$t" "$(ratio "$t" "$cat_s")"
  : > lpt.out; measure "$prog (peak memory)" env QUENDLE_LPT1="$work/lpt.out" "$bin/$prog" CARDS.DAT; echo
done
