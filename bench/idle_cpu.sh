#!/usr/bin/env bash
# The CPU time a running card manager uses while idle, over ten seconds, in a
# real terminal (tmux). Run by hand: bench/idle_cpu.sh
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
cmake -S "$top" -B "$top/build/release" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build/release" -j "$(nproc)" --target quendle >/dev/null
work="$(mktemp -d)"
sock="quendle-idle-$$"
trap 'tmux -L "$sock" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
printf '%-151s' "SMITH JOHN" > "$work/QUIL.DAT"
tmux -L "$sock" new-session -d -x 80 -y 25 -c "$work" "$top/build/release/bin/quendle"
sleep 1
pid=$(pgrep -n -f "$top/build/release/bin/quendle")
ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }
before=$(ticks "$pid")
sleep 10
after=$(ticks "$pid")
hz=$(getconf CLK_TCK)
awk -v t=$((after - before)) -v hz="$hz" \
  'BEGIN { printf "idle CPU over 10 s: %.2f s (%.2f%%)\n", t / hz, 100 * t / hz / 10 }'
