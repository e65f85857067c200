#!/usr/bin/env bash
# Runs the C quick start of README.md as a reader would: the program between the
# marker comments "<!-- quickstart.c -->" and "<!-- end quickstart.c -->" is saved as
# quickstart.c, and the commands between "<!-- quickstart build -->" and
# "<!-- end quickstart build -->" run unchanged in a folder that stands for the top of
# the clone (its build/ is a link to the build folder under test), with HOME a new
# folder, so the library is installed into a fresh prefix. Fails when a block is
# missing, a command fails, the compiler warns, or the program does not print the
# average of its values.
#   readme_quickstart_test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1
build=$(cd "$2" && pwd)
work=$build/readme_quickstart
rm -rf "$work"
mkdir -p "$work/home"

# The lines between the two markers, without the fence lines.
block() {
  awk -v begin="<!-- $1 -->" -v end="<!-- end $1 -->" \
    '$0 == end { on = 0 } on && !/^```/ { print } $0 == begin { on = 1 }' "$src/README.md"
}
block quickstart.c >"$work/quickstart.c"
block "quickstart build" >"$work/commands.sh"
for f in quickstart.c commands.sh; do
  [ -s "$work/$f" ] || { echo "README.md has no quick start block for $f"; exit 1; }
done
ln -s "$build" "$work/build"

echo "== the commands, as README.md shows them:"
cat "$work/commands.sh"
status=0
out=$(cd "$work" && HOME="$work/home" bash -e commands.sh 2>&1) || status=$?
echo "== their output:"
echo "$out"
if [ "$status" -ne 0 ]; then
  echo "the quick start failed with status $status"
  exit 1
fi
if grep -q "warning:" <<<"$out"; then
  echo "the quick start compiled with warnings"
  exit 1
fi
# The averages of the program's values, worked out by hand from its table.
if ! grep -qx "average B_GSE: 13.00 -0.50 5.75 nT" <<<"$out"; then
  echo "the quick start did not print the expected average"
  exit 1
fi
echo "quick start: built and ran as README.md shows"
