# Sourced by the tools that run Wirlo on an X server of their own: a scratch
# folder, and a clean-up that ends that server and the saver (whose pid the
# tool keeps in $saver) on every exit.
tmp=$(mktemp -d)
xvfb="" saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# StartPrivateXvfb WIDTHxHEIGHT WHO: Xvfb on a free display number, which
# it picks itself and writes to fd 3; sets $display, or says WHO could not
# start it and exits.
StartPrivateXvfb() {
  Xvfb -displayfd 3 -screen 0 "$1x24" -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
  xvfb=$!
  for _ in $(seq 200); do
    [ -s "$tmp/display" ] && break
    sleep 0.05
  done
  [ -s "$tmp/display" ] || { echo "$2: Xvfb did not start" >&2; exit 1; }
  display=":$(cat "$tmp/display")"
}
