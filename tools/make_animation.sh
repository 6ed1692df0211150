#!/usr/bin/env bash
# make animation: the README's moving picture, a few seconds of Wirlo's own
# frames. Wirlo runs full screen on a private Xvfb; the screen is read back
# with xwd as fast as it goes (about three times a frame), the copies of one
# frame are dropped, and every frame keeps the time it really stayed on the
# screen. ImageMagick assembles them into a lossless animated WebP: exact
# frames, and smaller than a GIF of them (about 1 MB for four seconds).
# Usage: tools/make_animation.sh WIRLO OUT.webp [SECONDS]
set -euo pipefail
wirlo=$1 out=$2 seconds=${3:-4}
WIDTH=480 HEIGHT=360

# shellcheck source=tools/private_xvfb.sh
. "$(dirname "$0")/private_xvfb.sh"
StartPrivateXvfb "${WIDTH}x${HEIGHT}" make_animation
export DISPLAY=$display

"$wirlo" /s &
saver=$!
# From the first frame with the knot in it: anything lit on the screen.
for _ in $(seq 300); do
  lit=$(xwd -root -silent | convert xwd:- -format '%[fx:maxima]' info:)
  awk -v l="$lit" 'BEGIN { exit !(l > 0) }' && break
  sleep 0.05
done
awk -v l="$lit" 'BEGIN { exit !(l > 0) }' || { echo "make_animation: no picture" >&2; exit 1; }

# Each read-back with the time it began, in nanoseconds.
end=$(($(date +%s%N) + seconds * 1000000000))
n=0
while :; do
  now=$(date +%s%N)
  [ "$now" -lt "$end" ] || break
  xwd -root -silent >"$tmp/read$n.xwd"
  echo "$now $tmp/read$n.xwd" >>"$tmp/reads"
  n=$((n + 1))
done
echo "$(date +%s%N) end" >>"$tmp/reads"
kill -TERM "$saver"
wait "$saver" || true
saver=""

# A frame came between the read-back before the first that shows it and
# that one: its time is taken halfway. The frame on the screen when reading
# began came at a time unknown, so the picture starts with the next one.
# Delays are in milliseconds, rounded on the running time so that the whole
# lasts as long as the frames did.
frames=() delays=()
previous="" previousStamp="" first="" lastMs=0
while read -r stamp file; do
  if [ "$file" != end ] && [ -n "$previous" ] && cmp -s "$file" "$previous"; then
    previousStamp=$stamp
    continue
  fi
  if [ -z "$previous" ]; then
    previous=$file previousStamp=$stamp
    continue
  fi
  came=$stamp
  [ "$file" != end ] && came=$(((previousStamp + stamp) / 2))
  [ -z "$first" ] && first=$came
  ms=$(((came - first + 500000) / 1000000))
  [ ${#frames[@]} -gt 0 ] && delays+=($((ms - lastMs)))
  lastMs=$ms
  previousStamp=$stamp
  [ "$file" = end ] && break
  frames+=("$file")
  previous=$file
done <"$tmp/reads"

args=()
for i in "${!frames[@]}"; do
  args+=(-delay "${delays[i]}x1000" "${frames[i]}")
done
convert "${args[@]}" -loop 0 -define webp:lossless=true "$out"
echo "make_animation: ${#frames[@]} frames in $((lastMs / 1000)).$((lastMs % 1000 / 100)) s," \
     "$(($(stat -c %s "$out") / 1024)) KiB: $out"
