#!/usr/bin/env bash
# Times cardport import and export of contacts as phones write them beside
# cat of the same bytes and the peer's converter (abook --convert) in the same
# run, at each size given (default 1,000, 100,000 and 1,000,000 contacts of
# 220-350 bytes: a name with accents here and there, an organisation, two
# typed numbers, an address, an e-mail, a folded note), and reports the ratios
# and the peak memory of an import against the size of the vCard text.
# Targets: import within 6x cat of its input and faster than the peer at every
# size; export within 3x cat of its output; peak import memory under 1.5x the
# vCard text.
# Run by hand: bench/cardport.sh [contacts...]
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
[ $# -gt 0 ] || set -- 1000 100000 1000000
need /usr/bin/time time
need abook
build release cardport
cardport="$top/build/release/bin/cardport"
work_in_temporary

contacts() {  # N: vCard 3.0 as phones write them, names in no order
  awk -v n="$1" 'BEGIN {
    srand(1)
    split("Müller Smith Lee García Øster Brown Nguyen Dubois Kowalski Rossi", family, " ")
    split("Ann Bob Chloé Dmitri Eva Farid Günter Hana Ivo Jürgen", given, " ")
    split("Acme Works;Globex;Initech;Umbrella Ltd;Stark & Co", org, ";")
    for (i = 0; i < n; i++) {
      f = family[int(rand() * 10) + 1]; g = given[int(rand() * 10) + 1]
      printf "BEGIN:VCARD\r\nVERSION:3.0\r\n"
      printf "FN:%s %s %d\r\nN:%s;%s %d;;;\r\nORG:%s\r\n", g, f, i, f, g, i, org[i % 5 + 1]
      printf "TEL;TYPE=CELL:+1 555 %04d\r\nTEL;TYPE=HOME:(555) %04d\r\n", i % 10000, (i * 7) % 10000
      printf "EMAIL:%s.%d@example.org\r\n", tolower(g), i
      printf "ADR;TYPE=HOME:;;%d Main Street;Springfield;IL;62701;USA\r\n", i % 1000
      printf "NOTE:Met at the fair in %d\\, likes tea\r\n call before noon\r\n", 1990 + i % 30
      printf "END:VCARD\r\n"
    }
  }'
}

peer() {  # INFORMAT INFILE OUTFORMAT OUTFILE: the peer's converter, which writes no file there already
  abook --convert --informat "$1" --infile "$2" --outformat "$3" --outfile "$4"
}

best() {  # best of three runs of a command, in seconds; the file named by fresh is removed before each, untimed
  local b=999999 start end
  for _ in 1 2 3; do
    [ "${fresh:-}" ] && rm -f "$fresh"
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    b=$(awk -v x="$(( end - start ))" -v y="$b" 'BEGIN { x /= 1e9; print (x < y ? x : y) }')
  done
  echo "$b"
}
peak() {  # peak resident KiB of a command
  rm -f CARDS.DAT
  /usr/bin/time -f "%M" -o time.out "$@" >/dev/null 2>&1
  cat time.out
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

printf "%9s %10s | %8s %8s %8s %6s | %8s %8s %8s %8s %6s | %7s\n" contacts "vCard B" \
  "cat in" import peer "x cat" "cat out" export "to DEST" peer "x cat" "memory"
for n in "$@"; do
  contacts "$n" > contacts.vcf
  size=$(stat -c %s contacts.vcf)
  cat_in=$(best sh -c 'cat contacts.vcf > copy.vcf')
  import=$(fresh=CARDS.DAT best "$cardport" import contacts.vcf CARDS.DAT)
  peer_import=$(fresh=peer.abook best peer vcard contacts.vcf abook peer.abook)
  memory=$(peak "$cardport" import contacts.vcf CARDS.DAT)
  "$cardport" import contacts.vcf CARDS.DAT 2>/dev/null
  rm -f peer.abook
  peer vcard contacts.vcf abook peer.abook >/dev/null 2>&1
  "$cardport" export CARDS.DAT out.vcf 2>/dev/null
  cat_out=$(best sh -c 'cat out.vcf > copy.vcf')
  # To standard output, as cat writes; a DEST is also flushed to the disk
  # before it takes its place, which cat does not do.
  export=$(best sh -c "\"$cardport\" export CARDS.DAT > copy.vcf")
  durable=$(best "$cardport" export CARDS.DAT out.vcf)
  peer_export=$(fresh=peer.vcf best peer abook peer.abook vcard peer.vcf)
  printf "%9d %10d | %8.4f %8.4f %8.4f %6s | %8.4f %8.4f %8.4f %8.4f %6s | %6sx\n" "$n" "$size" \
    "$cat_in" "$import" "$peer_import" "$(ratio "$import" "$cat_in")" \
    "$cat_out" "$export" "$durable" "$peer_export" "$(ratio "$export" "$cat_out")" \
    "$(awk -v k="$memory" -v s="$size" 'BEGIN { printf "%.2f", k * 1024 / s }')"
done
echo "Seconds, best of three; memory is the import's peak resident size over the vCard text."
