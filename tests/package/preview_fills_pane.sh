#!/usr/bin/env bash
# A settings program's preview, opened again and again: each time, the hack
# it starts in its preview pane must end up filling the pane exactly, its
# window in the pane and every window inside that of the pane's size.
# Usage: preview_fills_pane.sh HACK OPENS COMMAND [ARGUMENT...]
#   HACK     the hack's process name (its file name: wirlo)
#   OPENS    how many times the settings program is opened, one at a time
#   COMMAND  the settings program, which starts HACK in its preview pane with
#            $XSCREENSAVER_WINDOW naming the pane: mate-screensaver-preferences,
#            xfce4-screensaver-preferences
# Run it as the settings program would run: on $DISPLAY, in its D-Bus
# session, with HACK already chosen in its settings. Needs xwininfo.
# Prints a line for each open and then "RIGHT of OPENS opens right"; exits
# 0 if every open was right, 1 if any was not, 2 if it cannot check at all.
set -uo pipefail
if [ $# -lt 3 ]; then
  echo "usage: $0 HACK OPENS COMMAND [ARGUMENT...]" >&2
  exit 2
fi
hack=$1 opens=$2
shift 2
if ! command -v xwininfo >/dev/null; then
  echo "preview_fills_pane: no xwininfo (x11-utils)" >&2
  exit 2
fi
command -v "$1" >/dev/null || { echo "preview_fills_pane: no $1" >&2; exit 2; }
POLL=0.1            # seconds between looks
START_LOOKS=300     # for the hack to start: 30 s
SETTLE_LOOKS=100    # for the sizes to agree: 10 s
STEADY_LOOKS=10     # and then to stay so: 1 s

# The processes below pid named hack, from the process table.
HackBelow() {
  local top=$1 pid stat line ppid name
  local -A parent=() named=()
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    pid=${line%% *}
    name=${line#*(}
    name=${name%)*}
    read -r _ ppid _ <<<"${line##*) }"
    parent[$pid]=$ppid
    [ "$name" = "$hack" ] && named[$pid]=1
  done
  for pid in "${!named[@]}"; do
    local up=$pid
    while [ -n "${parent[$up]:-}" ] && [ "$up" -gt 1 ]; do
      up=${parent[$up]}
      [ "$up" = "$top" ] && { echo "$pid"; break; }
    done
  done
}

# WIDTHxHEIGHT of a window, and of its children, one a line, from xwininfo.
SizeOf() {
  xwininfo -id "$1" 2>/dev/null |
    awk '/^ *Width:/ {w = $2} /^ *Height:/ {h = $2} END {if (w != "") print w "x" h}'
}
Children() {
  xwininfo -id "$1" -children 2>/dev/null |
    awk '/^ +0x[0-9a-f]+ / {print $1}'
}

# What the pane holds: "PANE SAVER VIEW..." sizes, the saver window being the
# pane's first child; "-" where a window is missing.
Layers() {
  local pane=$1 saver
  local text
  text="$(SizeOf "$pane")"
  saver=$(Children "$pane" | head -n 1)
  if [ -z "$saver" ]; then
    echo "${text:--} -"
    return
  fi
  text="${text:--} $(SizeOf "$saver")"
  local inside
  inside=$(Children "$saver")
  [ -z "$inside" ] && text="$text -"
  for w in $inside; do
    text="$text $(SizeOf "$w")"
  done
  echo "$text"
}

# All the sizes the same, and at least a pane, a saver window and a view.
Fills() {
  local sizes
  read -r -a sizes <<<"$1"
  [ ${#sizes[@]} -ge 3 ] || return 1
  for s in "${sizes[@]}"; do
    [ "$s" = "${sizes[0]}" ] && [ "$s" != - ] || return 1
  done
}

right=0
for ((open = 1; open <= opens; ++open)); do
  "$@" >/dev/null 2>&1 &
  settings=$!
  saver=
  for ((look = 0; look < START_LOOKS; ++look)); do
    saver=$(HackBelow "$settings" | head -n 1)
    [ -n "$saver" ] && break
    kill -0 "$settings" 2>/dev/null || break
    sleep "$POLL"
  done
  verdict="wrong" layers="no $hack started"
  if [ -n "$saver" ]; then
    pane=$(tr '\0' '\n' <"/proc/$saver/environ" 2>/dev/null | sed -n 's/^XSCREENSAVER_WINDOW=//p')
    layers="no \$XSCREENSAVER_WINDOW"
    if [ -n "$pane" ]; then
      # The pane takes its size from the dialog's layout, which may change
      # while the hack starts, and nothing outside says when it is done: the
      # sizes must agree, and go on agreeing for a while.
      steady=0
      for ((look = 0; look < SETTLE_LOOKS + STEADY_LOOKS && steady < STEADY_LOOKS; ++look)); do
        layers=$(Layers "$pane")
        if Fills "$layers"; then steady=$((steady + 1)); else steady=0; fi
        sleep "$POLL"
      done
      [ "$steady" -ge "$STEADY_LOOKS" ] && verdict=right
    fi
  fi
  kill "$settings" 2>/dev/null
  wait "$settings" 2>/dev/null
  # Its pane went with the settings program: the hack must follow it.
  for ((look = 0; look < START_LOOKS; ++look)); do
    if [ -z "$saver" ] || ! kill -0 "$saver" 2>/dev/null; then break; fi
    sleep "$POLL"
  done
  if [ -n "$saver" ] && kill -0 "$saver" 2>/dev/null; then
    kill -9 "$saver" 2>/dev/null
    verdict=wrong layers="$layers; $hack outlived its pane"
  fi
  [ "$verdict" = right ] && right=$((right + 1))
  echo "open $open: $verdict (pane, $hack's window, inside it: $layers)"
done
echo "$right of $opens opens right"
[ "$right" -eq "$opens" ]
