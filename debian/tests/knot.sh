# Sourced by the picture tests: whether a screenshot shows Wirlo's knot.

# ImageMagick's program: IM7 (Debian 13) calls it magick, IM6 convert.
IM=convert
if command -v magick >/dev/null; then IM=magick; fi

# The picture in plain-text PPM, 256x192, each pixel one of the screen's
# own (nearest, not blended).
PlainPixels() {
  "$IM" "$1" -sample '256x192!' -depth 8 -compress none ppm:-
}

# True when the picture holds a rainbow: vivid pixels (far from grey) on
# more than 1% of it and below 90% (a shape, not a filled screen), in at
# least four of the six hue sextants. A grey or one-coloured knot, a black
# or a filled screen, are not. Prints what it counted.
IsKnot() {
  PlainPixels "$1" | awk '
    { sub(/#.*/, "") }
    { for (i = 1; i <= NF; i++) v[n++] = $i }
    END {
      # v[0] is P3, then width, height, maxval, then r g b triples.
      if (v[0] != "P3") { print "not a PPM"; exit 1 }
      pixels = v[1] * v[2]
      for (p = 0; p < pixels; p++) {
        r = v[4 + 3 * p]; g = v[5 + 3 * p]; b = v[6 + 3 * p]
        hi = r; if (g > hi) hi = g; if (b > hi) hi = b
        lo = r; if (g < lo) lo = g; if (b < lo) lo = b
        if (hi < 64 || hi - lo < 64) continue
        vivid++
        d = hi - lo
        if (hi == r) h = (g - b) / d
        else if (hi == g) h = 2 + (b - r) / d
        else h = 4 + (r - g) / d
        if (h < 0) h += 6
        sextant[int(h) % 6]++
      }
      for (s = 0; s < 6; s++)
        if (sextant[s] * 1000 > vivid) hues++
      printf "vivid share %.3f, hue sextants %d\n", vivid / pixels, hues
      exit !(vivid * 100 > pixels && vivid * 10 < pixels * 9 && hues >= 4)
    }'
}

# Waits up to $2 seconds for the command $1 to leave a knot in file $3:
# the saver's first frames may take a moment on a software renderer.
WaitForKnot() {
  local take=$1 seconds=$2 shot=$3 verdict=""
  local deadline=$((SECONDS + seconds))
  while [ $SECONDS -lt $deadline ]; do
    if $take "$shot" 2>/dev/null && verdict=$(IsKnot "$shot"); then
      echo "knot: $verdict"
      return 0
    fi
    sleep 0.2
  done
  echo "no knot within $seconds s: ${verdict:-$(IsKnot "$shot" 2>&1)}" >&2
  return 1
}
