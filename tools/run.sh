#!/usr/bin/env bash
# make run: Wirlo full screen on $DISPLAY. Without a display it runs for a
# few seconds on a private X server and leaves a screenshot behind.
set -euo pipefail
wirlo=${1:-build/wirlo}

if [ -n "${DISPLAY:-}" ]; then
  echo "Wirlo on $DISPLAY: press a key, click or move the mouse to end it."
  exec "$wirlo" /s
fi

shot="$(dirname "$wirlo")/wirlo-screenshot.png"
tmp=$(mktemp -d)
xvfb="" saver=""
cleanup() {
  [ -n "$saver" ] && kill "$saver" 2>/dev/null || true
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT

# Xvfb picks a free display number itself and writes it to fd 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$tmp/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 200); do
  [ -s "$tmp/display" ] && break
  sleep 0.05
done
[ -s "$tmp/display" ] || { echo "run.sh: Xvfb did not start" >&2; exit 1; }
display=":$(cat "$tmp/display")"

DISPLAY=$display "$wirlo" /s &
saver=$!
sleep 4
DISPLAY=$display xwd -root -silent | convert xwd:- "$shot"
kill -TERM "$saver"
wait "$saver" || true
saver=""
echo "No \$DISPLAY, so Wirlo ran for a few seconds on a private X server ($display)."
echo "Screenshot: $shot"
