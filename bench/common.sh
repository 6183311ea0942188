# shellcheck shell=bash
# What every benchmark script does first, sourced from it: stop at the first
# failure, find the checkout, install a tool that is missing, make an
# optimised build of what is measured, and work in a temporary folder that
# is removed at the end.
set -euo pipefail
top="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

need() {  # COMMAND [PACKAGE]: the Debian package installed when the command is missing
  command -v "$1" >/dev/null || { apt-get update -q && apt-get install -y -q "${2:-$1}"; }
}

build() {  # NAME [TARGET...]: an optimised build in build/NAME, of every target when none is named; $cmake_options are added
  local dir="$top/build/$1" targets=()
  shift
  for target in "$@"; do targets+=(--target "$target"); done
  # shellcheck disable=SC2086 # the options are words
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${cmake_options:-} >/dev/null
  cmake --build "$dir" -j "$(nproc)" "${targets[@]}" >/dev/null
}

# shellcheck disable=SC2120 # the template is for the callers that want one
work_in_temporary() {  # [TEMPLATE]: $work made, entered, and removed at exit
  work="$(mktemp -d ${1:+-t "$1"})"
  trap 'rm -rf "$work"' EXIT
  cd "$work"
}
