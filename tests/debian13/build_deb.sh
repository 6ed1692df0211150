#!/usr/bin/env bash
# The source package built on trixie, as a trixie user or a Debian upload
# builds it: inside the stage's root, its Build-Depends installed by apt
# from debian/control, the source package and the .deb from it built by
# trixie's dpkg-buildpackage from a copy of the tree (as make package
# copies it), all of it checked by trixie's lintian through the .changes,
# and the .deb then installed into the root for the stage's other tests.
# Usage: build_deb.sh STAGE ROOT OUT   (the packages land in OUT/dist)
# Exit 77: the stage is skipped.
set -euo pipefail
stage=$1 root=$2 out=$3
src=$(cd "$(dirname "$0")/../.." && pwd)

if [ "${1:-}" = inside ]; then
  src=$2 out=$3
  apt-get -o DPkg::Lock::Timeout=600 -y -qq build-dep "$src/" >"$out/build-dep.log" 2>&1 || {
    tail -n 20 "$out/build-dep.log" >&2
    echo "build_deb: apt-get build-dep failed" >&2
    exit 1
  }
  changes=$(PKGBUILD="$out/build" DIST="$out/dist" "$src/tools/package.sh" source | grep '\.changes$')
  echo "build_deb: built $changes with $(dpkg-query -W -f '${Package} ${Version}' dpkg-dev)"
  # Nothing at all in the source package, the .debs or the .changes: no
  # tag of any level, pedantic ones included.
  lintian --fail-on error,warning,info,pedantic --display-level '>=pedantic' "$changes"
  echo "build_deb: lintian $(dpkg-query -W -f '${Version}' lintian) found nothing to fail on"
  exit 0
fi

mkdir -p "$out"
out=$(readlink -f "$out")
rm -rf "$out/dist" "$out/build"
"$stage" run "$root" --bind "$src" --bind "$out" -- bash "$src/tests/debian13/build_deb.sh" inside "$src" "$out"
debs=("$out"/dist/wirlo_*.deb)
[ -f "${debs[0]}" ] || { echo "build_deb: no .deb in $out/dist" >&2; exit 1; }
"$stage" prepare "$root" "${debs[@]}"
