#!/usr/bin/env bash
# Times cardport sync of N cards (default 10,000 and 100,000) into a fresh
# vdir (a first sync: one file per card) and again with nothing changed, and
# reports seconds and peak memory, with the size of the vCards written.
# Run by hand: bench/cardport_sync.sh [cards...]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
[ $# -gt 0 ] || set -- 10000 100000
command -v /usr/bin/time >/dev/null || { apt-get update -q && apt-get install -y -q time; }
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/release" -j 6 --target cardport >/dev/null
cardport="$top/build/release/bin/cardport"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

timed() {  # LABEL COMMAND...: seconds and peak resident KiB of one run
  local label="$1" start end
  shift
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o time.out "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  awk -v l="$label" -v ns="$(( end - start ))" -v k="$(cat time.out)" \
      'BEGIN { printf "  %-16s %8.3f s  peak %8d KiB\n", l, ns / 1e9, k }'
}

for cards in "$@"; do
  rm -rf CARDS.DAT vdir contacts.vcf
  # Distinct names in no order, every field filled.
  awk -v n="$cards" 'BEGIN {
    srand(1)
    split("Muller Smith Lee Garcia Oster Brown Nguyen Dubois Kowalski Rossi", family, " ")
    split("Ann Bob Chloe Dmitri Eva Farid Gunter Hana Ivo Jurgen", given, " ")
    for (i = 0; i < n; i++) {
      f = family[int(rand() * 10) + 1]; g = given[int(rand() * 10) + 1]
      printf "BEGIN:VCARD\r\nVERSION:4.0\r\nFN:%s %s %d\r\nN:%s;%s %d;;;\r\n", g, f, i, f, g, i
      printf "TEL:+1 555 %04d\r\nTEL:+1 555 %04d\r\n", i % 10000, (i * 7) % 10000
      printf "ADR:;;%d Main Street;Springfield;IL;;\r\nNOTE:Met at the fair in %d\r\nEND:VCARD\r\n", i % 1000, 1990 + i % 30
    }
  }' > contacts.vcf
  "$cardport" import contacts.vcf CARDS.DAT 2>/dev/null
  echo "$cards cards:"
  sync
  timed "first sync" "$cardport" sync CARDS.DAT vdir
  timed "no-change sync" "$cardport" sync CARDS.DAT vdir
  echo "  vdir: $(find vdir -name '*.vcf' | wc -l) files, $(find vdir -name '*.vcf' -exec cat {} + | wc -c) bytes of vCards"
done
