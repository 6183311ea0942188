#!/usr/bin/env bash
# Builds the programs and starts the card manager in a card file directory:
# the one given, else ~/quendle (created when missing). Each start installs
# what is missing (quick when nothing is) and configures the build until a
# configuration has succeeded; later starts only bring the programs up to
# date (the tests are not built here).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
build="$top/build/programs"
"$top/scripts/deps.sh"
if [ ! -f "$build/Makefile" ]; then
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDLE_TESTS=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" >/dev/null
dir="${1:-$HOME/quendle}"
mkdir -p "$dir"
cd "$dir"
export PATH="$build/bin:$PATH"
exec "$build/bin/quendle"
