#!/usr/bin/env bash
# make package: what a user downloads, left in $DIST.
#   deb  wirlo_VERSION_ARCH.deb, built by dpkg-buildpackage from a copy of the
#        tree in $PKGBUILD, so that nothing is written beside the sources
#   source  the source package too, as an upload to Debian has it: from the
#        same copy, wirlo_VERSION.dsc and .tar.xz, the .deb built from them,
#        and the .changes and .buildinfo naming them all (not in the default
#        set: a user downloads the .deb)
#   scr  wirlo.scr from $WINBUILD, stripped
#   exe  wirlo-VERSION-setup.exe, the NSIS installer of that wirlo.scr
# Usage: tools/package.sh [deb|source] [scr] [exe]   (none: deb scr exe)
# The Makefile passes PKGBUILD, DIST and WINBUILD in the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

: "${DIST:?}"
mkdir -p "$DIST"
DIST=$(cd "$DIST" && pwd)
version=$(dpkg-parsechangelog -S Version)
# The release's time, where a file's time must not be the build's: the top
# entry's date, as dpkg-buildpackage takes it, unless the caller set one.
epoch=${SOURCE_DATE_EPOCH:-$(dpkg-parsechangelog -S Timestamp)}

# Deb binary|full: dpkg-buildpackage's build type; prints what it left in DIST.
Deb() {
  local build=$1 arch src deb log files f changes
  : "${PKGBUILD:?}"
  arch=$(dpkg-architecture -qDEB_HOST_ARCH)
  rm -rf "$PKGBUILD"
  src="$PKGBUILD/wirlo-$version"
  mkdir -p "$src"
  # The tree as it is, edits included, without build output or Wine prefixes.
  tar -C "$root" --exclude=./.git --exclude='./build*' --exclude=./dist \
      --exclude='./.wine*' --exclude=./fuzz-out -cf - . | tar -C "$src" -xf -
  log="$PKGBUILD/dpkg-buildpackage.log"
  # nocheck: the package's build never runs the test suite.
  if ! (cd "$src" && DEB_BUILD_OPTIONS="nocheck ${DEB_BUILD_OPTIONS:-}" \
        dpkg-buildpackage --build="$build" -us -uc) >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "package.sh: dpkg-buildpackage failed; the whole log is $log" >&2
    exit 1
  fi
  deb="wirlo_${version}_${arch}.deb"
  files=("$deb")
  if [ "$build" != binary ]; then
    # Every file the .changes names (the debug symbols' package too), and it.
    changes="wirlo_${version}_${arch}.changes"
    mapfile -t files < <(sed -n '/^Files:/,/^[^ ]/s/^ [0-9a-f]\{32\} .* \([^ ]*\)$/\1/p' \
                           "$PKGBUILD/$changes")
    files+=("$changes")
  fi
  for f in "${files[@]}"; do
    cp "$PKGBUILD/$f" "$DIST/$f"
    echo "$DIST/$f"
  done
}

Scr() {
  : "${WINBUILD:?}"
  # strip writes a new PE header, with the time of now unless told another.
  SOURCE_DATE_EPOCH=$epoch x86_64-w64-mingw32-strip -o "$DIST/wirlo.scr" "$WINBUILD/wirlo.scr"
  echo "$DIST/wirlo.scr"
}

Exe() {
  Scr >/dev/null
  # File stores each file's modification time in the installer: the files go
  # in with the release's time, as dpkg clamps the .deb's to it, so that the
  # installer does not depend on when the tree was checked out or built.
  stage=$(mktemp -d)
  # shellcheck disable=SC2064
  trap "rm -rf '$stage'" EXIT
  cp "$DIST/wirlo.scr" "$stage/wirlo.scr"
  cp "$root/LICENSE" "$stage/LICENSE"
  touch -d "@$epoch" "$stage/wirlo.scr" "$stage/LICENSE"
  # The script reads the version from the header the Windows build generated.
  makensis -V2 -DSCR="$stage/wirlo.scr" -DLICENSE="$stage/LICENSE" -DICON="$root/saver/wirlo.ico" \
           -DVERSION_HEADER="$(cd "$WINBUILD" && pwd)/generated/wirlo_version.h" -DOUTDIR="$DIST" \
           tools/wirlo-setup.nsi >/dev/null
  echo "$DIST/wirlo-$version-setup.exe"
}

[ $# -eq 0 ] && set -- deb scr exe
for what in "$@"; do
  case "$what" in
    deb) Deb binary ;;
    source) Deb full ;;
    scr) Scr ;;
    exe) Exe ;;
    *) echo "usage: $0 [deb|source] [scr] [exe]" >&2; exit 2 ;;
  esac
done
