#!/usr/bin/env bash
# Installs what building and testing need, when it is missing (Debian).
set -euo pipefail
need=()
# The checks list the sources through git.
command -v git >/dev/null || need+=(git)
command -v cmake >/dev/null || need+=(cmake)
command -v g++ >/dev/null || need+=(g++)
command -v make >/dev/null || need+=(make)
[ -f /usr/include/gtest/gtest.h ] || need+=(libgtest-dev)
[ -f /usr/include/ncursesw/curses.h ] || need+=(libncurses-dev)
# Locale sources, from which a test makes a Latin-1 locale of its own.
[ -f /usr/share/i18n/locales/en_US ] || need+=(locales)
command -v tmux >/dev/null || need+=(tmux)
# The card manager in a real xterm: an X server of its own, keys typed into it.
command -v xterm >/dev/null || need+=(xterm)
command -v Xvfb >/dev/null || need+=(xvfb)
command -v xdotool >/dev/null || need+=(xdotool)
command -v strace >/dev/null || need+=(strace)
command -v unshare >/dev/null || need+=(util-linux)
command -v chattr >/dev/null || need+=(e2fsprogs)
# Manual pages: built with scdoc, checked with groff and mandoc, read with man.
command -v scdoc >/dev/null || need+=(scdoc)
command -v groff >/dev/null || need+=(groff)
command -v mandoc >/dev/null || need+=(mandoc)
command -v man >/dev/null || need+=(man-db)
# The Debian package: built by dpkg-buildpackage with debhelper (which runs
# dpkg-shlibdeps for its dependencies), checked by lintian.
command -v dpkg-buildpackage >/dev/null || need+=(dpkg-dev)
command -v dh >/dev/null || need+=(debhelper)
command -v lintian >/dev/null || need+=(lintian)
command -v fakeroot >/dev/null || need+=(fakeroot)
# Shell completion: bash's is tested with bash-completion's helpers, zsh's
# found by zsh's compinit in the package test.
[ -f /usr/share/bash-completion/bash_completion ] || need+=(bash-completion)
command -v zsh >/dev/null || need+=(zsh)
# The PDF printer: cairo and fontconfig, a font with every CP437 glyph, and
# poppler's tools, with which the tests read the PDFs.
command -v pkg-config >/dev/null || need+=(pkg-config)
[ -f /usr/include/cairo/cairo-pdf.h ] || need+=(libcairo2-dev)
[ -f /usr/include/fontconfig/fontconfig.h ] || need+=(libfontconfig-dev)
[ -f /usr/share/fonts/truetype/dejavu/DejaVuSansMono-Bold.ttf ] || need+=(fonts-dejavu-core)
command -v pdftotext >/dev/null || need+=(poppler-utils)
# cardport's readers: CSV, JSON, and Unicode for the card text.
[ -f /usr/include/csv.h ] || need+=(libcsv-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
[ -f /usr/include/unicode/translit.h ] || need+=(libicu-dev)
# cardport's corpus test: other address books read what it exports.
/usr/bin/python3 -c 'import vobject' 2>/dev/null || need+=(python3-vobject)
command -v khard >/dev/null || need+=(khard)
# cardport sync's end-to-end test: a CardDAV server and vdirsyncer.
command -v radicale >/dev/null || need+=(radicale)
command -v vdirsyncer >/dev/null || need+=(vdirsyncer)
# The sync set-up test checks the timer units of cardport(1) with systemd-analyze.
command -v systemd-analyze >/dev/null || need+=(systemd)
# The checks of scripts/test.sh: the format of every source.
command -v clang-format >/dev/null || need+=(clang-format)
# The benchmarks (bench/, run by hand): Google Benchmark, peak memory by
# /usr/bin/time, and the peer converter that cardport's import is timed beside.
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
[ -x /usr/bin/time ] || need+=(time)
command -v abook >/dev/null || need+=(abook)
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q "${need[@]}"
fi
