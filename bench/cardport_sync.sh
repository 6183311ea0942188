#!/usr/bin/env bash
# Times cardport sync of N cards (default 10,000 and 100,000) beside its peer,
# vdirsyncer keeping the same vdir in step with a second local vdir (a
# filesystem-to-filesystem pair), in one run: a first sync (one file per
# card), a sync with nothing changed, and cardport's sync of one changed card.
# Reports seconds, peak memory and each of cardport's times as a share of
# the peer's. Run by hand: bench/cardport_sync.sh [cards...]
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
[ $# -gt 0 ] || set -- 10000 100000
need /usr/bin/time time
need vdirsyncer
build release cardport
work_in_temporary
# A copy, so that a build meanwhile changes nothing of this run.
cp "$top/build/release/bin/cardport" "$work/cardport"
cardport="$work/cardport"

declare -A seconds kib
timed() {  # KEY LABEL COMMAND...: seconds and peak resident KiB of one run
  local key="$1" label="$2" start end
  shift 2
  sync
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o time.out "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  seconds[$key]=$(awk -v ns="$(( end - start ))" 'BEGIN { printf "%.3f", ns / 1e9 }')
  kib[$key]=$(cat time.out)
  printf "  %-28s %8s s  peak %8s KiB\n" "$label" "${seconds[$key]}" "${kib[$key]}"
}
share() {  # A B: A's time as a share of B's
  awk -v a="${seconds[$1]}" -v b="${seconds[$2]}" 'BEGIN { printf "%.3fx", a / b }'
}

for cards in "$@"; do
  rm -rf CARDS.DAT vdir peer status contacts.vcf vdirsyncer.conf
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
  mkdir -p peer
  cat > vdirsyncer.conf <<EOF
[general]
status_path = "$work/status/"
[pair peers]
a = "cards"
b = "peer"
collections = null
[storage cards]
type = "filesystem"
path = "$work/vdir/"
fileext = ".vcf"
[storage peer]
type = "filesystem"
path = "$work/peer/"
fileext = ".vcf"
EOF
  echo "$cards cards:"
  timed first "cardport first sync" "$cardport" sync CARDS.DAT vdir
  vdirsyncer -c vdirsyncer.conf discover >/dev/null 2>&1
  timed peerFirst "vdirsyncer first sync" vdirsyncer -c vdirsyncer.conf sync
  timed same "cardport no-change sync" "$cardport" sync CARDS.DAT vdir
  timed peerSame "vdirsyncer no-change sync" vdirsyncer -c vdirsyncer.conf sync
  # One card's first phone changed in the card file (the phone of the
  # record in the middle).
  middle=$(( cards / 2 ))
  printf "%-14s" "+1 555 9999" | dd of=CARDS.DAT bs=1 seek=$(( middle * 151 + 83 )) conv=notrunc status=none
  timed one "cardport one changed card" "$cardport" sync CARDS.DAT vdir
  echo "  vdir: $(find vdir -name '*.vcf' | wc -l) files, $(find vdir -name '*.vcf' -exec cat {} + | wc -c) bytes of vCards"
  echo "  first sync $(share first peerFirst) of the peer's, no-change sync $(share same peerSame)," \
       "one changed card $(share one same) of a no-change sync;" \
       "peak memory no-change ${kib[same]} KiB against the peer's ${kib[peerSame]} KiB"
done
