#!/usr/bin/env bash
# The README's moving picture: the committed one is an animated WebP of
# real frames small enough for a project page, and the script that made
# it still makes one from the saver as built.
# Usage: tools/check_animation.sh SOURCE_DIR WIRLO RECORDER SCRATCH.webp
set -euo pipefail
src=$1 wirlo=$2 recorder=$3 scratch=$4
MAX_BYTES=$((2 * 1024 * 1024))

# Frames, distinct frames, and the mean delay in milliseconds.
Describe() {
  local frames distinct centis
  frames=$(identify "$1" | wc -l)
  distinct=$(convert "$1" -coalesce -format '%#\n' info: | sort -u | wc -l)
  centis=$(identify -format '%T\n' "$1" | awk '{ s += $1 } END { print s }')
  echo "$frames $distinct $((centis * 10 / frames))"
}

# Every frame a new one, at about the saver's period of 33 ms (ImageMagick
# reads the delays back in whole centiseconds, so 33 ms shows as 30).
Check() {
  local what=$1 frames=$2 distinct=$3 meanMs=$4 least=$5
  echo "$what: $frames frames, $distinct distinct, $meanMs ms each on average"
  [ "$frames" -ge "$least" ] || { echo "$what: fewer than $least frames" >&2; exit 1; }
  [ "$distinct" -ge $((frames * 9 / 10)) ] || { echo "$what: frames repeat" >&2; exit 1; }
  [ "$meanMs" -ge 25 ] && [ "$meanMs" -le 45 ] || { echo "$what: not the saver's pace" >&2; exit 1; }
}

committed="$src/docs/wirlo.webp"
grep -qF '](docs/wirlo.webp)' "$src/README.md" || { echo "the README does not show it" >&2; exit 1; }
[ "$(stat -c %s "$committed")" -le "$MAX_BYTES" ] || { echo "$committed is over 2 MiB" >&2; exit 1; }
# shellcheck disable=SC2046
Check "$committed" $(Describe "$committed") 90

"$src/tools/make_animation.sh" "$wirlo" "$recorder" "$scratch" 1
# shellcheck disable=SC2046
Check "$scratch" $(Describe "$scratch") 20
# The knot's rainbow, not a black or grey screen.
colourful=$(convert "$scratch[0]" -colorspace HSL -channel G -separate -threshold 50% -format '%[fx:mean]' info:)
awk -v c="$colourful" 'BEGIN { exit !(c > 0.01) }' || { echo "no knot in the picture" >&2; exit 1; }
rm -f "$scratch"
