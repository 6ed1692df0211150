#!/usr/bin/env bash
# make package twice from one tree, and the three files a user downloads must
# be the same to the byte: the .deb, the installer and wirlo.scr. The two
# builds run one after the other (so at different times) in copies of the
# tree of different names and depths; the second copy's files carry another
# time, it builds under another umask and, where this runs as root, as
# another user. SOURCE_DATE_EPOCH is not set for either: the release's time
# must come from debian/changelog.
# Usage: reproducible_packages.sh SOURCE_DIR SCRATCH_DIR
set -euo pipefail
src=$(cd "$1" && pwd)
scratch=$2
JOBS=${JOBS:-4}

rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
version=$(cd "$src" && dpkg-parsechangelog -S Version)
arch=$(dpkg-architecture -qDEB_HOST_ARCH)
files="wirlo_${version}_${arch}.deb wirlo-${version}-setup.exe wirlo.scr"

# The tree as make package sees it, without build output or Wine prefixes.
Copy() {
  mkdir -p "$1"
  tar -C "$src" --exclude=./.git --exclude='./build*' --exclude=./dist \
      --exclude='./.wine*' --exclude=./fuzz-out -cf - . | tar -C "$1" -xf -
}

# Package DIR LOG [COMMAND PREFIX...]: make package in DIR.
Package() {
  local dir=$1 log=$2
  shift 2
  if ! (cd "$dir" && env -u SOURCE_DATE_EPOCH "$@" make package JOBS="$JOBS") >"$log" 2>&1; then
    tail -n 30 "$log" >&2
    echo "reproducible_packages: make package failed in $dir; the log is $log" >&2
    exit 1
  fi
}

first=$scratch/first
Copy "$first"
Package "$first" "$scratch/first.log" sh -c 'umask 022; exec "$@"' sh

as_user=()
elsewhere=$scratch/elsewhere
if [ "$(id -u)" -eq 0 ]; then
  # nobody builds the second copy, which is theirs, in a directory of its
  # own under /tmp: the scratch directory, like the tree, may be inside one
  # that no other user can enter.
  elsewhere=$(mktemp -d /tmp/wirlo-reproducible.XXXXXX)
  trap 'rm -rf "$elsewhere"' EXIT
  trap 'exit 1' INT TERM HUP
  chmod 0755 "$elsewhere"
fi
second=$elsewhere/at/another/depth/second
[ "$(id -u)" -ne 0 ] ||
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups
           env HOME="$second" USER=nobody LOGNAME=nobody)
Copy "$second"
# As a fresh clone made on another day would have them.
find "$second" -exec touch -h -d '2031-07-04 05:06:07' {} +
[ ${#as_user[@]} -eq 0 ] || chown -R 65534:65534 "$elsewhere/at"
Package "$second" "$scratch/second.log" "${as_user[@]}" sh -c 'umask 027; exec "$@"' sh

status=0
for f in $files; do
  if [ ! -f "$first/dist/$f" ] || [ ! -f "$second/dist/$f" ]; then
    echo "reproducible_packages: $f was not made" >&2
    status=1
  elif ! cmp -s "$first/dist/$f" "$second/dist/$f"; then
    differences=$(cmp -l "$first/dist/$f" "$second/dist/$f" 2>&1 || true)
    echo "reproducible_packages: $f differs between the two builds" \
         "($(wc -l <<<"$differences") bytes; offset, first's byte, second's, in octal):" >&2
    head -n 10 <<<"$differences" >&2
    status=1
  else
    echo "$f: $(stat -c %s "$first/dist/$f") bytes, the same in both builds"
  fi
done
exit $status
