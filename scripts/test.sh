#!/usr/bin/env bash
# Builds the library, the host stand-in, the module and the tests, and runs the tests.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   address + undefined-behaviour build in build-asan/
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
dir=build; extra=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan; extra=(-DCDF_SANITIZE=ON -DCDF_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
# At most four jobs: the machines are shared.
jobs=$(nproc); [ "$jobs" -gt 4 ] && jobs=4
cmake -S . -B "$dir" "${gen[@]}" "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
