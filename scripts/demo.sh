#!/usr/bin/env bash
# Installs what is missing, builds the two demonstration programs and runs them: the
# first creates a CDF with a few variables, values, attributes and entries through the
# library, closes it, opens it again and prints what the library reports; the second
# loads the ZEM module into the host stand-in and runs a short session through its
# routines, printing every result and message.
#   scripts/demo.sh [directory]   the files are made and kept there (default: a new
#                                 /tmp directory for each program, removed at its end)
# Builds with CDF_JOBS parallel jobs when set, else the CPUs, at most 4.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
jobs=$(./scripts/jobs.sh)
cmake -S . -B build "${gen[@]}" >/dev/null
cmake --build build -j "$jobs" --target cdf_demo zem_demo cdfzem
./build/cdf_demo "$@"
echo
./build/zem_demo "$@"
