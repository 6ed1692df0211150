#!/usr/bin/env bash
# The package's own tests (debian/tests), run by autopkgtest against the
# built .deb, with its null backend inside a root the stage script made
# (tests/debian13/stage.sh). Each run starts from that root as it was
# made: autopkgtest installs the package and the tests' Depends into an
# overlay of it that vanishes with the run, so a Depends that lacks
# something fails every time, and the root and this system stay as they
# are. Only the packages apt fetched are kept, in a cache beside the root,
# so that later runs need no network.
# Usage: autopkgtest.sh SUITE ROOT DEB WORK
#   SUITE  the root's release (bookworm, trixie)
#   WORK   a directory for the run: the tests' sources, the overlay, and
#          autopkgtest's logs (WORK/log, WORK/tests/out)
# Exit 77: the stage is skipped (no root, no archive); 1: a test failed.
set -uo pipefail
suite=$1 root=$(readlink -f "$2") deb=$(readlink -f "$3") work=$4
src=$(cd "$(dirname "$0")/../.." && pwd)
stage=$src/tests/debian13/stage.sh
export WIRLO_STAGE_SUITE=$suite

if [ "${5:-}" = inside ]; then
  # In a private mount namespace: the overlay and the cache, then the run.
  # A pipe is a log's end, so autopkgtest's own output goes to WORK/log.
  set -e
  ovl=$work/overlay
  mount -t overlay overlay \
    -o "lowerdir=$root,upperdir=$ovl/upper,workdir=$ovl/work" "$ovl/root"
  printf 'APT::Keep-Downloaded-Packages "true";\nDir::Cache::Archives "%s/";\n' \
    "$root.apt-cache" >"$ovl/root/etc/apt/apt.conf.d/99wirlo-keep-fetched"
  exec "$stage" run "$ovl/root" --bind "$work/tests" --bind "$root.apt-cache" -- \
    autopkgtest --no-built-binaries --output-dir "$work/tests/out" \
      "$work/tests/$(basename "$deb")" "$work/tests/tree/" -- null
fi

[ -f "$deb" ] || { echo "autopkgtest: no package at $deb" >&2; exit 1; }
# A root the stage skipped, or never made, skips this too.
"$stage" run "$root" -- true || exit $?
rm -rf --one-file-system "$work"
mkdir -p "$work/tests/tree" "$work/overlay/upper" "$work/overlay/work" "$work/overlay/root" \
         "$root.apt-cache/partial"
work=$(readlink -f "$work")
# Only debian/: the tests run against the installed package, and
# autopkgtest copies the tree it is given into the testbed whole.
cp -a "$src/debian" "$work/tests/tree/"
cp "$deb" "$work/tests/"

# One run at a time from a root: two would meet in apt's cache.
exec 9>"$root.autopkgtest.lock"
flock 9
status=0
unshare --mount --propagation private bash "$0" "$suite" "$root" "$deb" "$work" inside \
  >"$work/log" 2>&1 || status=$?
# What autopkgtest installed goes with the overlay.
rm -rf --one-file-system "$work/overlay"
out=$work/tests/out
if [ -f "$out/summary" ]; then
  sed "s/^/autopkgtest ($suite): /" "$out/summary"
fi
if [ $status -ne 0 ]; then
  # Each failed test's own output, then the end of autopkgtest's log.
  for f in "$out"/*-stderr "$out"/*-stdout; do
    [ -s "$f" ] && { echo "--- $(basename "$f"):"; tail -n 20 "$f"; }
  done >&2
  tail -n 30 "$work/log" >&2
  echo "autopkgtest ($suite): exit status $status; the whole log is $work/log" >&2
  exit 1
fi
