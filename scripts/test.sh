#!/usr/bin/env bash
# Installs what is missing, checks the sources (the format of each against
# .clang-format, the direction of every include), builds everything twice
# (plain with warnings as errors, and with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh
echo "== checks"
scripts/check_layers.sh
git ls-files '*.cpp' '*.h' | xargs clang-format --dry-run --Werror
jobs=$(nproc)
for kind in release sanitize; do
  dir=build/$kind
  # The plain build also tests the Debian package, installing it here.
  opts=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENDLE_WERROR=ON -DQUENDLE_PACKAGE_TEST=ON)
  [ "$kind" = sanitize ] && opts=(-DCMAKE_BUILD_TYPE=Debug -DQUENDLE_SANITIZE=ON)
  cmake -S . -B "$dir" "${opts[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  echo "== tests ($kind)"
  ctest --test-dir "$dir" -j "$jobs" --output-on-failure --timeout 300
done
