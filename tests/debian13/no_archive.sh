#!/usr/bin/env bash
# Where apt's configuration names no archive, the stage takes no address
# of its own: prepare skips with one line saying so, and makes nothing.
# apt's sources are hidden in a private mount namespace only.
# Usage: no_archive.sh STAGE   (exit 77: no namespace here to hide them in)
set -uo pipefail
stage=$1
[ "$(id -u)" -eq 0 ] || { echo "no_archive: needs root for a private mount namespace" >&2; exit 77; }
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
: >"$scratch/empty"

status=0
out=$(unshare --mount --propagation private bash -c '
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*; do
    [ -f "$f" ] && mount --bind "$1" "$f"
  done
  "$2" prepare "$3/root" xvfb' _ "$scratch/empty" "$stage" "$scratch" 2>&1) || status=$?
want="debian13: apt names no archive here: the debian13 stage is skipped"
if [ $status -ne 77 ] || [ "$out" != "$want" ]; then
  echo "no_archive: wanted status 77 and \"$want\"; got $status and \"$out\"" >&2
  exit 1
fi
if [ -e "$scratch/root" ]; then
  echo "no_archive: prepare made a root without an archive" >&2
  exit 1
fi
echo "no_archive: $out"
