#!/usr/bin/env bash
# Debian's mate-screensaver, or Xfce's xfce4-screensaver (which grew from
# it and lists the same desktop entries), with Wirlo's files from an
# unpacked package, as an unprivileged user in a D-Bus session of its own.
# Both run only programs in their hack directories, so the package's hack
# and desktop entry are laid over /usr in a private mount namespace:
# nothing outside it sees them, and nothing is installed.
# Usage: mate_session.sh UNPACKED WORK [SAVER]
#   UNPACKED  the package unpacked by dpkg-deb -x
#   WORK      a directory for the session: HOME, the saver's log
#             (SAVER.log), and the command FIFO "commands", which it reads
#             lines from: a SAVER-command option without its dashes
#             (activate, deactivate, query), or "preview": ten opens of
#             SAVER-preferences, each of whose previews must fill its pane
#             (preview_fills_pane.sh, its lines in WORK/preview.log);
#             "end" ends the session.
#             Each line is answered in WORK/answers as "LINE STATUS".
#             WORK/answers says "ready" once the saver is on the bus.
#   SAVER     mate-screensaver (the default) or xfce4-screensaver
# DISPLAY names an X server that the unprivileged user may connect to.
# Exit 77: skipped (no root, no namespaces, or no unprivileged user).
set -euo pipefail
unpacked=$1 work=$2 saver_program=${3:-mate-screensaver}
NOBODY=65534
case "$saver_program" in
  # Xfce's has no --no-daemon: it stays in the foreground as it is.
  mate-screensaver) desktop=MATE options=(--no-daemon --debug) ;;
  xfce4-screensaver) desktop=XFCE options=(--debug) ;;
  *) echo "mate_session: no such saver: $saver_program" >&2; exit 2 ;;
esac

# Full screen Wirlo alone, and no lock: MATE's settings are in gsettings,
# Xfce's in xfconf.
Configure() {
  if [ "$desktop" = MATE ]; then
    gsettings set org.mate.screensaver lock-enabled false
    gsettings set org.mate.screensaver mode "'single'"
    gsettings set org.mate.screensaver themes "['screensavers-wirlo']"
  else
    xfconf-query -c xfce4-screensaver -p /saver/mode -n -t int -s 2
    xfconf-query -c xfce4-screensaver -p /saver/themes/list -n -a -t string -s screensavers-wirlo
    xfconf-query -c xfce4-screensaver -p /lock/enabled -n -t bool -s false
  fi
}

if [ "${WIRLO_MATE_INSIDE:-}" = session ]; then
  # In the D-Bus session, as the unprivileged user.
  Configure
  "$saver_program" "${options[@]}" >"$work/$saver_program.log" 2>&1 &
  saver=$!
  until "$saver_program-command" --query >/dev/null 2>&1; do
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
      bash "$work/bin/preview_fills_pane.sh" wirlo 10 "$saver_program-preferences" \
        >"$work/preview.log" 2>&1 || status=$?
    else
      "$saver_program-command" "--$command" >>"$work/commands.log" 2>&1 || status=$?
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
    env -i PATH=/usr/bin:/bin HOME="$work/home" DISPLAY="$DISPLAY" XDG_CURRENT_DESKTOP=$desktop \
        WIRLO_MATE_INSIDE=session \
        dbus-run-session -- bash "$work/bin/mate_session.sh" "$unpacked" "$work" "$saver_program"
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
exec unshare --mount --propagation private env WIRLO_MATE_INSIDE=namespace \
  bash "$0" "$unpacked" "$work" "$saver_program"
