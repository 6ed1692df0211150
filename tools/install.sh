#!/usr/bin/env bash
# Copies Wirlo's files into place, or takes exactly those files away again.
# Usage: tools/install.sh install|uninstall
# The Makefile passes BUILD, DESTDIR, BINDIR, MAN6DIR, XSS_CONFIG_DIR,
# XSS_HACK_DIR and SAVER_DESKTOP_DIR in the environment; DESTDIR may be empty.
set -euo pipefail
cd "$(dirname "$0")/.."

: "${BUILD:?}" "${BINDIR:?}" "${MAN6DIR:?}" "${XSS_CONFIG_DIR:?}" "${XSS_HACK_DIR:?}"
: "${SAVER_DESKTOP_DIR:?}"
DESTDIR="${DESTDIR:-}"
DESTDIR="${DESTDIR%/}"

# MATE's desktop entry names the hack where it is installed, without DESTDIR.
entry=$(mktemp)
trap 'rm -f "$entry"' EXIT
sed "s,@WIRLO_HACK@,$XSS_HACK_DIR/wirlo,g" saver/wirlo.desktop.in >"$entry"

# What goes where: source, mode, destination. The programs are stripped on
# the way (install -s): a user has no use for the build's debug information.
# The manual page is the one the build filled the version into.
FILES=(
  "$BUILD/wirlo"   755 "$BINDIR/wirlo"
  "$BUILD/wirlo.6" 644 "$MAN6DIR/wirlo.6"
  saver/wirlo.xml  644 "$XSS_CONFIG_DIR/wirlo.xml"
  "$BUILD/wirlo"   755 "$XSS_HACK_DIR/wirlo"
  "$entry"         644 "$SAVER_DESKTOP_DIR/wirlo.desktop"
)

# Removes dir and its parents while they are empty. Under a DESTDIR the whole
# staged tree goes; on a live system only directories named for XScreenSaver
# do (and MATE's screensavers directory of desktop entries), because bin/ or
# share/man/man6 may be empty and still belong to the OS.
Prune() {
  local dir=$1 stop
  if [ -n "$DESTDIR" ]; then
    stop=$DESTDIR
  elif [ "${dir%/screensavers}" != "$dir" ]; then
    stop=$(dirname "$dir")
  else
    stop=${dir%%/xscreensaver*}
  fi
  while [ "$dir" != "$stop" ] && [ "${dir#"$stop"/}" != "$dir" ] && rmdir "$dir" 2>/dev/null; do
    dir=$(dirname "$dir")
  done
}

case "${1:-}" in
  install)
    for ((i = 0; i < ${#FILES[@]}; i += 3)); do
      target="$DESTDIR${FILES[i + 2]}"
      install -d "$(dirname "$target")"
      strip=()
      [ "${FILES[i + 1]}" = 755 ] && strip=(-s)
      install "${strip[@]}" -m "${FILES[i + 1]}" "${FILES[i]}" "$target"
      echo "installed $target"
    done
    ;;
  uninstall)
    for ((i = 0; i < ${#FILES[@]}; i += 3)); do
      target="$DESTDIR${FILES[i + 2]}"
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
