#!/usr/bin/env bash
# Installs Wirlo's files with cmake --install, or takes exactly those files
# away again. Where they go is the build tree's install layout
# (cmake/install_layout.cmake), configured by the Makefile with its PREFIX
# and directories; this script only carries it out.
# Usage: tools/install.sh install|uninstall
# The Makefile passes BUILD and DESTDIR in the environment; DESTDIR may be empty.
set -euo pipefail
cd "$(dirname "$0")/.."

: "${BUILD:?}"
DESTDIR="${DESTDIR:-}"
DESTDIR="${DESTDIR%/}"
LAYOUT="$BUILD/install_layout.txt"
[ -s "$LAYOUT" ] || { echo "install.sh: no install layout at $LAYOUT; configure $BUILD first" >&2; exit 1; }
mapfile -t FILES <"$LAYOUT"

# Removes dir and its parents while they are empty. Under a DESTDIR the whole
# staged tree goes; on a live system only directories named for XScreenSaver
# do (and MATE's screensavers directory of desktop entries, and systemd's
# user units below a prefix other than /usr, which the OS does not make),
# because bin/ or share/man/man6 may be empty and still belong to the OS.
Prune() {
  local dir=$1 stop
  if [ -n "$DESTDIR" ]; then
    stop=$DESTDIR
  elif [ "${dir%/screensavers}" != "$dir" ]; then
    stop=$(dirname "$dir")
  elif [ "${dir%/lib/systemd/user}" != "$dir" ] && [ "$dir" != /usr/lib/systemd/user ]; then
    stop=${dir%/systemd/user}
  else
    stop=${dir%%/xscreensaver*}
  fi
  while [ "$dir" != "$stop" ] && [ "${dir#"$stop"/}" != "$dir" ] && rmdir "$dir" 2>/dev/null; do
    dir=$(dirname "$dir")
  done
}

case "${1:-}" in
  install)
    # The programs are stripped on the way (--strip): a user has no use for
    # the build's debug information.
    DESTDIR="$DESTDIR" cmake --install "$BUILD" --strip >/dev/null
    for file in "${FILES[@]}"; do
      echo "installed $DESTDIR$file"
    done
    ;;
  uninstall)
    for file in "${FILES[@]}"; do
      target="$DESTDIR$file"
      if [ -e "$target" ] || [ -L "$target" ]; then
        rm -f "$target"
        echo "removed $target"
      fi
      Prune "$(dirname "$target")"
    done
    ;;
  *)
    echo "usage: $0 install|uninstall" >&2
    exit 2
    ;;
esac
