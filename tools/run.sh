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
# shellcheck source=tools/private_xvfb.sh
. "$(dirname "$0")/private_xvfb.sh"
StartPrivateXvfb 1024x768 run.sh

DISPLAY=$display "$wirlo" /s &
saver=$!
sleep 4
DISPLAY=$display xwd -root -silent | convert xwd:- "$shot"
kill -TERM "$saver"
wait "$saver" || true
saver=""
echo "No \$DISPLAY, so Wirlo ran for a few seconds on a private X server ($display)."
echo "Screenshot: $shot"
