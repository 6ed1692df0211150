#!/usr/bin/env bash
# make animation: the README's moving picture, a few seconds of Wirlo's own
# frames. Wirlo runs full screen on a private Xvfb with the frame recorder
# preloaded (tools/frame_recorder.cpp), which keeps each frame it presents
# and the time of its swap; every frame keeps the time it really stayed on
# the screen, until the next swap. ImageMagick assembles them into a
# lossless animated WebP: exact frames, and smaller than a GIF of them
# (about 1 MB for four seconds).
# Usage: tools/make_animation.sh WIRLO RECORDER OUT.webp [SECONDS]
set -euo pipefail
wirlo=$1 recorder=$2 out=$3 seconds=${4:-4}
WIDTH=480 HEIGHT=360

# shellcheck source=tools/private_xvfb.sh
. "$(dirname "$0")/private_xvfb.sh"
StartPrivateXvfb "${WIDTH}x${HEIGHT}" make_animation
export DISPLAY=$display

frames=$tmp/frames
mkdir "$frames"
WIRLO_FRAME_DIR=$frames LD_PRELOAD=$recorder "$wirlo" /s &
saver=$!

# The frames recorded so far, one "stamp file" line each.
Recorded() { [ -f "$frames/times" ] && cat "$frames/times"; true; }

# From the first frame with the knot in it: anything lit.
first="" checked=0
for _ in $(seq 300); do
  mapfile -t lines < <(Recorded)
  while [ -z "$first" ] && [ "$checked" -lt "${#lines[@]}" ]; do
    read -r stamp file <<<"${lines[checked]}"
    lit=$(convert "$file" -format '%[fx:maxima]' info:)
    awk -v l="$lit" 'BEGIN { exit !(l > 0) }' && first=$stamp
    checked=$((checked + 1))
  done
  [ -n "$first" ] && break
  sleep 0.05
done
[ -n "$first" ] || { echo "make_animation: no picture" >&2; exit 1; }

# Until a frame comes after the time asked for: it ends the last one.
end=$((first + seconds * 1000000000))
for _ in $(seq $((seconds * 20 + 200))); do
  last=$(Recorded | tail -n 1)
  [ "${last%% *}" -ge "$end" ] && break
  sleep 0.05
done
kill -TERM "$saver"
wait "$saver" || true
saver=""
[ "${last%% *}" -ge "$end" ] || { echo "make_animation: the saver stopped drawing" >&2; exit 1; }

# Delays are in milliseconds, rounded on the running time so that the whole
# lasts as long as the frames did.
files=() delays=() lastMs=0
while read -r stamp file; do
  [ "$stamp" -lt "$first" ] && continue
  ms=$(((stamp - first + 500000) / 1000000))
  [ ${#files[@]} -gt 0 ] && delays+=($((ms - lastMs)))
  lastMs=$ms
  [ "$stamp" -ge "$end" ] && break
  files+=("$file")
done < <(Recorded)

args=()
for i in "${!files[@]}"; do
  args+=(-delay "${delays[i]}x1000" "${files[i]}")
done
convert "${args[@]}" -loop 0 -define webp:lossless=true "$out"
echo "make_animation: ${#files[@]} frames in $((lastMs / 1000)).$((lastMs % 1000 / 100)) s," \
     "$(($(stat -c %s "$out") / 1024)) KiB: $out"
