#!/usr/bin/env bash
# Installs what is missing, builds everything twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
jobs=$(nproc)
for kind in release sanitize; do
  dir=build/$kind
  # The plain build also tests the Debian package, installing it here.
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDLE_PACKAGE_TEST=ON)
  [ "$kind" = sanitize ] && opts=(-DCMAKE_BUILD_TYPE=Debug -DQUENDLE_SANITIZE=ON)
  cmake -S . -B "$dir" "${opts[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind)"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
done
