#!/usr/bin/env bash
# Installs, on a Debian machine, whatever building and testing need and is missing.
#   scripts/deps.sh             the compiler, CMake, Ninja, pkg-config, GoogleTest, Google Benchmark, zlib,
#                               Python 3 (the check of the generated item table and reference)
#   scripts/deps.sh --fuzz      also clang with libFuzzer (scripts/fuzz.sh)
#   scripts/deps.sh --python    also the Python packages once used to compute expected
#                               values in the tests (the tests themselves do not run them)
set -euo pipefail
pkgs=(cmake ninja-build pkgconf g++ binutils libgtest-dev libgmock-dev libbenchmark-dev zlib1g-dev python3)
for opt in "$@"; do
  case "$opt" in
    --fuzz) pkgs+=(clang libclang-rt-dev) ;;
    --python) pkgs+=(python3 python3-erfa python3-numpy) ;;
    *) echo "unknown option $opt" >&2; exit 2 ;;
  esac
done
need=()
for pkg in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || need+=("$pkg")
done
if [ ${#need[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq || true
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${need[@]}"
fi
