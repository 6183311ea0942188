#!/usr/bin/env bash
# The bounds of an import, with their figures: one card whose photo is a 1 GB
# line (passed over, not held), one whose note is (an error with its line),
# and a 1.5 GB stream of contacts on standard input.
# Target: peak memory at most 1.5x the largest source plus 64 MiB.
# Run by hand: bench/cardport_bounded.sh [line bytes] [stream bytes]
# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
line_bytes="${1:-1000000000}"
stream_bytes="${2:-1500000000}"
need /usr/bin/time time
build release cardport
cardport="$top/build/release/bin/cardport"
work_in_temporary

long_card() {  # PROPERTY: a card with a value of line_bytes on one line
  printf 'BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee\r\n%s:' "$1"
  head -c "$line_bytes" /dev/zero | tr '\0' 'A'
  printf '\r\nTEL:555 0101\r\nEND:VCARD\r\n'
}
contacts() {  # about stream_bytes of contacts, 300 bytes each
  awk -v n="$(( stream_bytes / 300 ))" 'BEGIN {
    for (i = 0; i < n; i++) {
      printf "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Ann Lee %d\r\nN:Lee;Ann %d;;;\r\n", i, i
      printf "ORG:Acme Works\r\nTEL;TYPE=CELL:+1 555 %04d\r\nTEL;TYPE=HOME:(555) %04d\r\n", i % 10000, i % 9999
      printf "EMAIL:ann.%d@example.org\r\nADR;TYPE=HOME:;;%d Main Street;Springfield;IL;62701;USA\r\n", i, i % 1000
      printf "NOTE:Met at the fair in %d\\, likes tea and cake\r\n call before noon on weekdays\r\n", 1990 + i % 30
      printf "END:VCARD\r\n"
    }
  }'
}
run() {  # LABEL SOURCE_BYTES COMMAND...: exit status, seconds and peak memory
  local label="$1" bytes="$2"; shift 2
  rm -f CARDS.DAT
  local status=0
  /usr/bin/time -f "%e %M" -o time.out "$@" 2>err.out || status=$?
  read -r seconds kib < <(tail -1 time.out)
  awk -v l="$label" -v b="$bytes" -v s="$seconds" -v k="$kib" -v st="$status" 'BEGIN {
    bound = 1.5 * b / 1024 + 65536
    printf "%-28s exit %d  %7.1f s  peak %8d KiB = %.2fx the source (bound %d KiB)\n",
           l, st, s, k, k * 1024 / b, bound }'
  grep -v "^cardport: [0-9]* card" err.out | head -2 | sed 's/^/    /' || true
}

long_card PHOTO > photo.vcf
run "PHOTO line, passed over" "$(stat -c %s photo.vcf)" "$cardport" import photo.vcf CARDS.DAT
long_card NOTE > note.vcf
run "NOTE line, refused" "$(stat -c %s note.vcf)" "$cardport" import note.vcf CARDS.DAT
rm -f photo.vcf note.vcf
size=$(contacts | wc -c)
run "stream on standard input" "$size" "$cardport" import - CARDS.DAT < <(contacts)
