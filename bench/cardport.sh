#!/usr/bin/env bash
# Times cardport import and export of N contacts (default 100,000, about 30 MB
# of vCards) side by side with cat of the same vCards to a file, and reports
# the ratios and peak memory against the size of the vCard text.
# Targets: export within 4x and import (which also sorts and writes the card
# file to disk) within 8x of cat; peak memory under 2x the vCard text.
# Run by hand: bench/cardport.sh [contacts]
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
contacts="${1:-100000}"
command -v /usr/bin/time >/dev/null || { apt-get update -q && apt-get install -y -q time; }
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/release" -j 6 --target cardport >/dev/null
cardport="$top/build/release/bin/cardport"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Contacts as phones and servers write them: vCard 3.0, folded notes, groups,
# escapes, a few letters outside ASCII; names in no order.
awk -v n="$contacts" 'BEGIN {
  srand(1)
  split("Müller Smith Lee García Øster Brown Nguyen Dubois Kowalski Rossi", family, " ")
  split("Ann Bob Chloé Dmitri Eva Farid Günter Hana Ivo Jürgen", given, " ")
  for (i = 0; i < n; i++) {
    f = family[int(rand() * 10) + 1]; g = given[int(rand() * 10) + 1]
    printf "BEGIN:VCARD\r\nVERSION:3.0\r\n"
    printf "UID:%08x-4e1c-4b7a-9d2f-%012d\r\n", i, i
    printf "FN:%s %s %d\r\nN:%s;%s %d;;;\r\n", g, f, i, f, g, i
    printf "item1.TEL;TYPE=CELL:+1 555 %04d\r\nTEL;TYPE=HOME,pref:+1 555 %04d\r\n", i % 10000, (i * 7) % 10000
    printf "EMAIL;TYPE=INTERNET:%s.%d@example.org\r\n", tolower(g), i
    printf "ADR;TYPE=HOME:;Apt %d;%d Main Street\\, Rear;Springfield;IL;62701;USA\r\n", i % 50, i % 1000
    printf "NOTE:Met at the county fair in %d\\, likes tea\\; call before noon on week\r\n days please\r\n", 1990 + i % 30
    printf "END:VCARD\r\n"
  }
}' > contacts.vcf
size=$(stat -c %s contacts.vcf)
echo "vCards: $contacts contacts, $size bytes"

best() {  # best of three runs of a command, in seconds
  local b=999999 start end
  for _ in 1 2 3; do
    rm -f CARDS.DAT out.vcf copy.vcf
    [ "${prepare:-}" ] && $prepare >/dev/null 2>&1
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    b=$(awk -v x="$(( end - start ))" -v y="$b" 'BEGIN { x /= 1e9; print (x < y ? x : y) }')
  done
  echo "$b"
}
peak() {  # peak resident KiB of a command
  rm -f CARDS.DAT out.vcf
  [ "${prepare:-}" ] && $prepare >/dev/null 2>&1
  /usr/bin/time -f "%M" -o time.out "$@" >/dev/null 2>&1
  cat time.out
}
report() {  # LABEL SECONDS CAT_SECONDS TARGET KIB
  awk -v l="$1" -v s="$2" -v c="$3" -v t="$4" -v k="$5" -v size="$size" 'BEGIN {
    printf "%-8s %7.3f s  %5.2fx cat (target %sx)  peak %7d KiB = %.2fx the vCards (target 2x)\n",
           l, s, s / c, t, k, k * 1024 / size }'
}

cat_s=$(best sh -c 'cat contacts.vcf > copy.vcf')
import_s=$(best "$cardport" import contacts.vcf CARDS.DAT)
import_k=$(peak "$cardport" import contacts.vcf CARDS.DAT)
prepare="$cardport import contacts.vcf CARDS.DAT"
export_s=$(best "$cardport" export CARDS.DAT out.vcf)
export_k=$(peak "$cardport" export CARDS.DAT out.vcf)
printf "cat      %7.3f s (best of three)\n" "$cat_s"
report import "$import_s" "$cat_s" 8 "$import_k"
report export "$export_s" "$cat_s" 4 "$export_k"
echo "The peer's own converter takes 320-720 ms for the same work, as the issue gives it."
