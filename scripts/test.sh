#!/usr/bin/env bash
# Builds the library, the host stand-in, the module and the tests, and runs the tests.
#   scripts/test.sh              normal build in build/
#   scripts/test.sh --sanitize   address + undefined-behaviour build in build-asan/
# Builds and tests with CDF_JOBS parallel jobs when set, else the CPUs, at most 4.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
dir=build; extra=()
if [ "${1:-}" = "--sanitize" ]; then
  dir=build-asan; extra=(-DCDF_SANITIZE=ON -DCDF_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug)
fi
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
jobs=$(./scripts/jobs.sh)
cmake -S . -B "$dir" "${gen[@]}" "${extra[@]}" >/dev/null
cmake --build "$dir" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" --output-on-failure -j "$jobs"
