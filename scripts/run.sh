#!/usr/bin/env bash
# Builds the programs and starts the card manager in a card file directory:
# the one given, else ~/quendle (created when missing).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
"$top/scripts/deps.sh"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/release" -j "$(nproc)" >/dev/null
dir="${1:-$HOME/quendle}"
mkdir -p "$dir"
cd "$dir"
export PATH="$top/build/release/bin:$PATH"
exec "$top/build/release/bin/quendle"
