#!/usr/bin/env bash
# A stage run leaves nothing behind on this system, however it ends: no
# process inside the root once it has ended, and none of its mounts ever
# seen outside. Each case starts processes inside that would run for ten
# minutes, waits until they run, and then ends the run: by the command's
# own exit with a status, by SIGTERM (what a test runner sends first) or
# by SIGKILL (a timeout) to stage.sh.
# Usage: leaves_nothing.sh STAGE ROOT
set -uo pipefail
stage=$1
root=$(readlink -f "$2")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# The run's processes: those in the root and in the PID namespace its
# command named in the marker. Other tests may use the same root at the
# same time; their processes are none of this test's business.
OfTheRun() {
  local p ns
  ns=$(cat "$marker" 2>/dev/null)
  [ -n "$ns" ] || return 0
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] &&
      [ "$(readlink "$p/ns/pid" 2>/dev/null)" = "$ns" ] && echo "${p#/proc/}"
  done
}
Inside() {
  OfTheRun | wc -l
}
# Mounts at or below the root, as this system sees them.
MountsSeen() {
  awk -v r="$root" '$5 == r || index($5, r "/") == 1' /proc/self/mountinfo | wc -l
}
# Polls for up to ten seconds until the command line holds.
WaitUntil() {
  local deadline=$((SECONDS + 10))
  until eval "$1"; do
    [ $SECONDS -lt $deadline ] || return 1
    sleep 0.05
  done
}

failed=0
for end in exit TERM KILL; do
  marker="$scratch/running-$end"
  "$stage" run "$root" --bind "$scratch" -- sh -c \
    'sleep 600 & sleep 600 & readlink /proc/self/ns/pid >"$1.new" && mv "$1.new" "$1"
     [ "$2" = exit ] && exit 3; wait' sh "$marker" "$end" &
  run=$!
  if ! WaitUntil '[ -e "$marker" ] || ! kill -0 $run 2>/dev/null'; then
    echo "$end: the command never ran inside" >&2; failed=1; kill -KILL $run; continue
  fi
  if [ ! -e "$marker" ]; then
    wait $run
    status=$?
    [ $status -eq 77 ] && exit 77
    echo "$end: the run ended with $status before its command ran" >&2; failed=1; continue
  fi
  [ "$(MountsSeen)" -eq 0 ] || { echo "$end: this system sees the run's mounts" >&2; failed=1; }
  [ "$end" = exit ] || kill -"$end" $run
  wait $run
  status=$?
  if [ "$end" = exit ] && [ $status -ne 3 ]; then
    echo "exit: the run ended with $status, not the command's 3" >&2; failed=1
  fi
  if ! WaitUntil '[ "$(Inside)" -eq 0 ]'; then
    echo "$end: $(Inside) processes still run inside the root after the run ended" >&2; failed=1
    OfTheRun | xargs -r kill -KILL 2>/dev/null
  fi
  [ "$(MountsSeen)" -eq 0 ] || { echo "$end: mounts of the run are left" >&2; failed=1; }
done
exit $failed
