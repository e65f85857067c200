#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address, undefined-behaviour and leak
# checks) in build-fuzz/ and runs each for the given seconds (default 60) from a copy
# of its committed corpus, so the corpus in the tree stays as committed.
#   scripts/fuzz.sh [seconds] [target...]     targets: read write write_legacy baseline (the first three by default)
# Builds with CDF_JOBS parallel jobs when set, else the CPUs, at most 4.
# Exits non-zero when a target finds a crash, a leak, a hang (10 s) or more than 2 GiB.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-60}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(read write write_legacy)
jobs=$(./scripts/jobs.sh)
gen=(); command -v ninja >/dev/null && gen=(-G Ninja)
CC=clang CXX=clang++ cmake -S . -B build-fuzz "${gen[@]}" -DCDF_FUZZ=ON -DCDF_BUILD_TESTS=OFF \
  -DCDF_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j "$jobs" $(printf -- '--target fuzz_%s ' "${targets[@]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for t in "${targets[@]}"; do
  corpus=fuzz/corpus/$t; [ -d "$corpus" ] || corpus=fuzz/corpus/read
  mkdir -p "$work/$t" "$work/$t-artifacts"
  cp "$corpus"/* "$work/$t/"
  echo "-- fuzz_$t for ${seconds} s"
  ASAN_OPTIONS=detect_leaks=1 build-fuzz/fuzz/fuzz_$t -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -max_len=65536 -print_final_stats=1 -artifact_prefix="$work/$t-artifacts/" "$work/$t" 2>&1 | tail -n 12 || {
    echo "fuzz_$t found a fault; the input:"; ls -l "$work/$t-artifacts"; cp -r "$work/$t-artifacts" "fuzz-$t-artifacts"
    exit 1
  }
done
