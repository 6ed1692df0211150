#!/usr/bin/env bash
# Debian's mate-screensaver with Wirlo's files from an unpacked package, as
# an unprivileged user in a D-Bus session of its own. MATE runs only
# programs in its hack directories, so the package's hack and desktop
# entry are laid over /usr in a private mount namespace: nothing outside
# it sees them, and nothing is installed.
# Usage: mate_session.sh UNPACKED WORK
#   UNPACKED  the package unpacked by dpkg-deb -x
#   WORK      a directory for the session: HOME, the saver's log, and the
#             command FIFO "commands", which it reads lines from: a
#             mate-screensaver-command option without its dashes
#             (activate, deactivate, query), or "preview": ten opens of
#             mate-screensaver-preferences, each of whose previews must fill
#             its pane (preview_fills_pane.sh, its lines in WORK/preview.log);
#             "end" ends the session.
#             Each line is answered in WORK/answers as "LINE STATUS".
#             WORK/answers says "ready" once the saver is on the bus.
# DISPLAY names an X server that the unprivileged user may connect to.
# Exit 77: skipped (no root, no namespaces, or no unprivileged user).
set -euo pipefail
unpacked=$1 work=$2
NOBODY=65534

if [ "${WIRLO_MATE_INSIDE:-}" = session ]; then
  # In the D-Bus session, as the unprivileged user.
  gsettings set org.mate.screensaver lock-enabled false
  gsettings set org.mate.screensaver mode "'single'"
  gsettings set org.mate.screensaver themes "['screensavers-wirlo']"
  mate-screensaver --no-daemon --debug >"$work/mate-screensaver.log" 2>&1 &
  saver=$!
  until mate-screensaver-command --query >/dev/null 2>&1; do
    kill -0 "$saver" 2>/dev/null || { echo "gone" >>"$work/answers"; exit 1; }
    sleep 0.05
  done
  echo ready >>"$work/answers"
  # Opened for writing too, so that a writer closing it is no end of input.
  exec 3<>"$work/commands"
  while IFS= read -r command <&3; do
    [ "$command" = end ] && break
    status=0
    if [ "$command" = preview ]; then
      bash "$work/bin/preview_fills_pane.sh" wirlo 10 mate-screensaver-preferences \
        >"$work/preview.log" 2>&1 || status=$?
    else
      mate-screensaver-command "--$command" >>"$work/commands.log" 2>&1 || status=$?
    fi
    echo "$command $status" >>"$work/answers"
  done
  kill "$saver"
  wait "$saver" || true
  exit 0
fi

if [ "${WIRLO_MATE_INSIDE:-}" = namespace ]; then
  # In the private mount namespace, still root: the package's files over
  # the system's directories, read-only, then the session as nobody.
  for dir in usr/libexec/xscreensaver usr/share/applications/screensavers; do
    mount -t overlay overlay -o "lowerdir=$unpacked/$dir:/$dir" "/$dir"
  done
  exec setpriv --reuid=$NOBODY --regid=$NOBODY --clear-groups \
    env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" XDG_CURRENT_DESKTOP=MATE \
        WIRLO_MATE_INSIDE=session \
        dbus-run-session -- bash "$work/bin/mate_session.sh" "$unpacked" "$work"
fi

if [ "$(id -u)" -ne 0 ] || ! grep -qw overlay /proc/filesystems || ! getent passwd $NOBODY >/dev/null ||
   ! unshare --mount --propagation private true 2>/dev/null; then
  echo "mate_session: needs root, overlayfs and an unprivileged user $NOBODY" >&2
  exit 77
fi
# The directories the files are laid over; XScreenSaver's packages make them.
for dir in /usr/libexec/xscreensaver /usr/share/applications/screensavers; do
  [ -d "$dir" ] || { echo "mate_session: no $dir to lay the package's files over" >&2; exit 77; }
done
mkdir -p "$work/home" "$work/bin"
[ -p "$work/commands" ] || mkfifo "$work/commands"
: >"$work/answers"
# The unprivileged user runs these scripts from WORK: the tree they come
# from may be in a directory it cannot enter.
here=$(dirname "$0")
cp "$here/mate_session.sh" "$here/preview_fills_pane.sh" "$work/bin/"
chmod 0755 "$work/bin" "$work/bin/"*
chown -R $NOBODY:$NOBODY "$work"
exec unshare --mount --propagation private env WIRLO_MATE_INSIDE=namespace bash "$0" "$unpacked" "$work"
