#!/usr/bin/env bash
# package_test.sh SOURCE_DIR VERSION COMPLETE_WORDS: builds the Debian package
# from a copy of the source tree with dpkg-buildpackage, checks it with
# lintian and the ELF hardening flags, installs it into this machine with
# apt, tries the programs, pages and completion, and removes it again,
# checking that nothing of it is left. Exit 77 (skipped) without root or
# sudo; fails when a quendle package is installed before it starts.
set -euo pipefail
source_dir=$1 version=$2 complete_words=$3
sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo -n true 2>/dev/null || { echo "needs root or sudo without a password"; exit 77; }
  sudo="sudo -n"
fi
if [[ $(dpkg-query -W -f='${Status}' quendle 2>/dev/null) == *" installed" ]]; then
  echo "FAIL: a quendle package is already installed here; this test would remove it"
  exit 1
fi

work=$(mktemp -d)
installed=false
cleanup() {
  if $installed; then $sudo apt-get purge -y -q quendle >/dev/null 2>&1 || true; fi
  rm -rf "$work"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The tree as it is, without builds; the suite itself runs apart from the
# package build (nocheck), which would otherwise build and run it again.
tree=$work/quendle-$version
mkdir "$tree"
tar -C "$source_dir" --anchored --exclude=./build --exclude='./build*' --exclude=./.git \
  --exclude=./debian/quendle --exclude=./obj-* -cf - . | tar -x -C "$tree"
if ! (cd "$tree" && DEB_BUILD_OPTIONS="nocheck parallel=$(nproc)" \
        dpkg-buildpackage -us -uc -b >"$work/build.log" 2>&1); then
  tail -40 "$work/build.log"
  echo "FAIL: dpkg-buildpackage"
  exit 1
fi
deb=$(ls "$work"/quendle_"$version"_*.deb)
changes=$(ls "$work"/quendle_"$version"_*.changes)

# lintian: no error, no warning; and no hardening tag even at info level but
# one.
lintian_out=$(lintian --display-info "$changes" 2>&1) || true
echo "$lintian_out"
if grep -qE '^[EW]: ' <<<"$lintian_out"; then fail "lintian reports errors or warnings"; fi
# hardening-no-fortify-functions, an info, only says that a program has no
# call whose buffer size the compiler knows (divarn and trunsel have none
# today); that every file was compiled with fortify is checked in the build
# log below.
hardening=$(grep -v hardening-no-fortify-functions <<<"$lintian_out" | grep hardening- || true)
[ -z "$hardening" ] || fail "lintian reports missing hardening"

# Hardening, from the ELF files themselves: PIE, full RELRO (relro and
# bindnow) and the stack protector; fortify from the compile commands.
root=$work/root
dpkg-deb -x "$deb" "$root"
# (Each tool's whole output is kept first: grep -q would stop reading it.)
for program in "$root"/usr/bin/* "$root"/usr/libexec/quendle/quendle-pdf; do
  name=${program#"$root"}
  grep -q 'Type: *DYN' <<<"$(readelf -h "$program")" || fail "$name is not PIE"
  grep -q GNU_RELRO <<<"$(readelf -lW "$program")" || fail "$name has no RELRO"
  grep -qE 'BIND_NOW|FLAGS.*NOW' <<<"$(readelf -dW "$program")" || fail "$name is not bound now"
  symbols=$(readelf --dyn-syms -W "$program")
  grep -q __stack_chk_fail <<<"$symbols" || fail "$name has no stack protector"
done
compiles=$(grep -E 'c\+\+ .* -c [^ ]+\.cpp$' "$work/build.log" || true)
[ -n "$compiles" ] || fail "no compile command in the build log"
[ -z "$(grep -v -e '-D_FORTIFY_SOURCE=3' <<<"$compiles")" ] || fail "files compiled without fortify"
[ -z "$(grep -v -e '-fstack-protector-strong' <<<"$compiles")" ] ||
  fail "files compiled without the stack protector"

depends=$(dpkg-deb -f "$deb" Depends)
for dependency in libc6 libncursesw6 libcairo2 libicu fonts-dejavu-core; do
  [[ $depends == *"$dependency"* ]] || fail "Depends lacks $dependency: $depends"
done
description=$(dpkg-deb -f "$deb" Description)
for program in quendle divarn trunsel lorvent sandrick pindrel obbelin cardport; do
  [[ $description == *"$program"* ]] || fail "the description does not name $program"
done
contents=$(dpkg-deb -c "$deb")
grep -q 'usr/share/doc/quendle/copyright' <<<"$contents" || fail "no copyright file"
grep -q 'usr/share/man/man1/quendle.1.gz' <<<"$contents" || fail "pages not compressed"

# Installed with apt, as a user installs it.
$sudo apt-get install -y -q "$deb" >"$work/install.log" 2>&1 || {
  cat "$work/install.log"
  fail "apt-get install"
  exit 1
}
installed=true
export PATH=/usr/bin:/bin
for program in quendle divarn trunsel lorvent sandrick pindrel obbelin cardport; do
  [ "$(command -v "$program")" = "/usr/bin/$program" ] || fail "$program is not in /usr/bin"
  [[ $("$program" --version) =~ ^$program( \(quendle\))?\ $version$ ]] || fail "$program --version"
  page=$(man -w "$program")
  [ "$page" = "/usr/share/man/man1/$program.1.gz" ] || fail "man finds $page for $program"
  shown=$(MANWIDTH=80 man "$program" 2>&1)
  [[ $shown == *NAME*"SEE ALSO"* && $shown == *"MIT License"* ]] || fail "man $program"
  if [[ $shown == *warning* ]]; then fail "man $program warns: $shown"; fi
done
[[ $(MANWIDTH=80 man 5 quendle 2>&1) == *NAME*"SEE ALSO"* ]] || fail "man 5 quendle"

# Labels printed to a PDF through the installed renderer: a title label and
# one a card.
cards=$work/cards
mkdir "$cards"
printf '%-151s%-151s' "ADAMS" "BAKER" >"$cards/CARDS.DAT"
(cd "$cards" && QUENDLE_LPT1=pdf:labels.pdf QUENDLE_PAPER=label obbelin CARDS.DAT >/dev/null) ||
  fail "obbelin to a PDF"
pages=$(pdfinfo "$cards/labels.pdf" 2>/dev/null | awk '/^Pages:/ { print $2 }')
[ "$pages" = 3 ] || fail "obbelin's PDF has ${pages:-no} pages, not 3"

# Completion as the shells find it.
offered=$(cd "$cards" && bash --norc --noprofile "$complete_words" --installed cardport "" | xargs)
[ "$offered" = "--help --version export import sync" ] || fail "bash completes cardport: $offered"
offered=$(cd "$cards" && bash --norc --noprofile "$complete_words" --installed obbelin "" | xargs)
[ "$offered" = "CON NUL CARDS.DAT" ] || [ "$offered" = "CARDS.DAT CON NUL" ] ||
  fail "bash completes obbelin: $offered"
if command -v zsh >/dev/null; then
  function=$(zsh -f -c 'autoload -U compinit && compinit -u -D && print -r -- $_comps[pindrel]')
  [ "$function" = _quendle ] || fail "zsh completes pindrel with '$function'"
fi

# Removed, nothing of it is left.
# Its files and links, and its own folders; not the folders it shares.
files=$(dpkg-query -L quendle | while read -r path; do
  if [ ! -d "$path" ] || [ -L "$path" ] || [[ $path == */quendle ]]; then echo "$path"; fi
done)
$sudo apt-get remove -y -q quendle >"$work/remove.log" 2>&1 || { cat "$work/remove.log"; fail "apt-get remove"; }
installed=false
# With no configuration files, nothing is left for a purge: dpkg forgets it.
status=$(dpkg-query -W -f='${Status}' quendle 2>/dev/null || true)
[ -z "$status" ] || [ "$status" = "unknown ok not-installed" ] || fail "dpkg keeps quendle: $status"
while read -r path; do
  if [ -e "$path" ] || [ -L "$path" ]; then fail "$path is left"; fi
done <<<"$files"
[ "$failures" -eq 0 ] || exit 1
echo "package built, checked, installed, tried and removed"
