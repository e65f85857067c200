#!/usr/bin/env bash
# Prints the number of parallel jobs that test.sh, demo.sh and fuzz.sh build (and
# test.sh runs tests) with: CDF_JOBS when it is set, else the CPUs, at most 4, as the
# machines are shared.
#   CDF_JOBS=8 ./scripts/test.sh
set -euo pipefail
if [ -n "${CDF_JOBS:-}" ]; then
  case "$CDF_JOBS" in
    *[!0-9]* | 0*) echo "CDF_JOBS must be a whole number above 0, not '$CDF_JOBS'" >&2; exit 2 ;;
  esac
  echo "$CDF_JOBS"
  exit 0
fi
jobs=$(nproc)
[ "$jobs" -gt 4 ] && jobs=4
echo "$jobs"
