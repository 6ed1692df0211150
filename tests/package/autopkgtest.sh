#!/usr/bin/env bash
# The package's own tests (debian/tests), run by autopkgtest against the
# built .deb, with its null backend inside a root the stage script made
# (tests/debian13/stage.sh), so that what they install goes into that root
# and nothing on this system changes.
# Usage: autopkgtest.sh SUITE ROOT DEB WORK
#   SUITE  the root's release (bookworm, trixie)
#   WORK   a directory for the tests' sources and autopkgtest's logs (out/)
# Exit 77: the stage is skipped (no root, no archive); 1: a test failed.
set -uo pipefail
suite=$1 root=$2 deb=$(readlink -f "$3") work=$4
src=$(cd "$(dirname "$0")/../.." && pwd)
stage=$src/tests/debian13/stage.sh

[ -f "$deb" ] || { echo "autopkgtest: no package at $deb" >&2; exit 1; }
rm -rf "$work"
mkdir -p "$work/tree"
work=$(readlink -f "$work")
# Only debian/: the tests run against the installed package, and
# autopkgtest copies the tree it is given into the testbed whole.
cp -a "$src/debian" "$work/tree/"
cp "$deb" "$work/"

# One run at a time in a root: two would meet at apt's and dpkg's locks.
exec 9>"$root.autopkgtest.lock"
flock 9
status=0
WIRLO_STAGE_SUITE=$suite "$stage" run "$root" --bind "$work" -- \
  autopkgtest --no-built-binaries --output-dir "$work/out" \
    "$work/$(basename "$deb")" "$work/tree/" -- null >"$work/log" 2>&1 || status=$?
[ $status -eq 77 ] && { tail -n 1 "$work/log" >&2; exit 77; }
if [ -f "$work/out/summary" ]; then
  sed "s/^/autopkgtest ($suite): /" "$work/out/summary"
fi
if [ $status -ne 0 ]; then
  # Each failed test's own output, then the end of autopkgtest's log.
  for f in "$work"/out/*-stderr "$work"/out/*-stdout; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):"; tail -n 20 "$f"; }
  done >&2
  tail -n 30 "$work/log" >&2
  echo "autopkgtest ($suite): exit status $status; the whole log is $work/log" >&2
  exit 1
fi
