#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those missing.
# Usage: tools/install-deps.sh run|test|bench|windows
set -euo pipefail

BASE="cmake g++ make pkg-config libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
      libx11-dev libxft-dev libxtst-dev fontconfig fonts-dejavu-core
      binutils-mingw-w64-x86-64 mingw-w64-common"  # windres compiles saver/wirlo.rc
X_TEST="xvfb xauth xfonts-base x11-apps imagemagick xdotool libxfixes-dev"
UNIT="libgtest-dev libxres-dev valgrind clang libclang-rt-14-dev"
WINDOWS="g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine wine64"
DAEMON="xscreensaver xscreensaver-gl-extra"

case "${1:-test}" in
  run)     want="$BASE xvfb xauth x11-apps imagemagick" ;;
  windows) want="$BASE $WINDOWS" ;;
  bench)   want="$BASE $X_TEST libbenchmark-dev xscreensaver-gl-extra" ;;
  test)    want="$BASE $X_TEST $UNIT $WINDOWS $DAEMON" ;;
  *) echo "usage: $0 run|test|bench|windows" >&2; exit 2 ;;
esac

missing=""
for p in $want; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

echo "Installing:$missing"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
# shellcheck disable=SC2086
$SUDO apt-get install -y -qq --no-install-recommends $missing
