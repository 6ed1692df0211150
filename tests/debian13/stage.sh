#!/usr/bin/env bash
# A Debian 13 (trixie) root for tests, or one of another release named in
# WIRLO_STAGE_SUITE (bookworm for the package's own tests on Debian 12):
# made with Debian's own debootstrap from the archive apt uses on this
# machine, kept between runs, and entered only in private namespaces, so
# that nothing it mounts or starts outlives a run and nothing on this
# system changes.
#
# Usage:
#   stage.sh prepare ROOT [PACKAGE|FILE.deb]...
#       Makes ROOT if it is not complete yet, then installs into it the
#       PACKAGEs it lacks (without recommends) and every FILE.deb, with
#       apt, so that a .deb's dependencies come from trixie. Holding
#       everything asked for already, it needs no network.
#   stage.sh run ROOT [--bind DIR]... -- COMMAND [ARG]...
#       Runs COMMAND as root inside ROOT, with DIR (each --bind) at its own
#       path, and exits with its status; it starts in the current directory
#       if that is inside ROOT too (under a DIR), else in /. It runs in new
#       mount, PID and IPC namespaces: a fresh /proc, a read-only /sys, a
#       /dev of its own (null, zero, full, random, urandom, tty, a new
#       devpts, a tmpfs /dev/shm) and tmpfs /tmp and /run. Every mount
#       vanishes with the namespace, and every process it started is
#       killed when COMMAND ends or this script is killed.
#   stage.sh archive
#       Prints the archive's URL, as apt is configured here.
#
# Exit 77 (a skipped test to ctest), with one line on stderr saying why:
# prepare, when the root lacks something and apt here names no archive or
# the archive cannot be reached; run, when ROOT was never prepared or its last prepare was
# skipped. Anything else that fails is a failure. Needs root.
set -euo pipefail

SUITE=${WIRLO_STAGE_SUITE:-trixie}
# A finished debootstrap, as opposed to one interrupted half-way.
READY=.wirlo-stage-ready

case "$SUITE" in
  bookworm) STAGE=debian12 ;;
  *) STAGE=debian13 ;;
esac
Say() { echo "$STAGE: $*" >&2; }

# The first URIs of the deb822 sources apt uses here, or of sources.list;
# nothing when apt names none.
Archive() {
  local url=""
  if [ -f /etc/apt/sources.list.d/debian.sources ]; then
    url=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\).*/\1/p' \
            /etc/apt/sources.list.d/debian.sources | grep -v -- -security | head -n 1)
  fi
  if [ -z "$url" ] && [ -f /etc/apt/sources.list ]; then
    url=$(sed -n 's/^deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]*\).*/\2/p' \
            /etc/apt/sources.list | grep -v -- -security | head -n 1)
  fi
  echo "$url"
}

# apt's proxy, which debootstrap does not read but takes from http_proxy.
ExportProxy() {
  local proxy
  proxy=$(apt-config dump 2>/dev/null |
          sed -n 's/^Acquire::http::Proxy "\(.*\)";$/\1/p' | head -n 1)
  if [ -n "$proxy" ] && [ "$proxy" != DIRECT ] && [ -z "${http_proxy:-}" ]; then
    export http_proxy=$proxy
  fi
}

# Whether the archive's server answers at all: one that answers with an
# error (a 404, say) is reachable, and what fails after is a failure. apt
# names the server's address only when it got an answer from it.
Reachable() {
  local scratch output status=0
  scratch=$(mktemp -d)
  output=$(/usr/lib/apt/apt-helper download-file "$1/dists/$SUITE/InRelease" \
             "$scratch/InRelease" 2>&1) || status=$?
  rm -rf "$scratch"
  [ $status -eq 0 ] || grep -q '\[IP: ' <<<"$output"
}

# A skipped prepare leaves its reason beside the root, so that run skips
# too rather than test what an earlier run installed.
NeedNetwork() {
  local url=$1 why=""
  if [ -z "$url" ]; then
    why="apt names no archive here: the $STAGE stage is skipped"
  elif ! Reachable "$url"; then
    why="no network access to the archive $url: the $STAGE stage is skipped"
  fi
  if [ -n "$why" ]; then
    echo "$why" >"$root.skipped"
    Say "$why"
    exit 77
  fi
}

# The mounts of run, made inside the new namespaces before COMMAND.
MountInside() {
  local root=$1 dir node
  shift
  # The root a mount of its own, so that inside it / is a mount point:
  # a program there may make private namespaces of its own.
  mount --bind "$root" "$root"
  mount -t proc -o nosuid,nodev,noexec proc "$root/proc"
  mount -t sysfs -o ro,nosuid,nodev,noexec sysfs "$root/sys"
  mount -t tmpfs -o mode=755,nosuid tmpfs "$root/dev"
  for node in null zero full random urandom tty; do
    : >"$root/dev/$node"
    mount --bind "/dev/$node" "$root/dev/$node"
  done
  mkdir "$root/dev/pts" "$root/dev/shm"
  mount -t devpts -o newinstance,ptmxmode=0666,mode=620 devpts "$root/dev/pts"
  ln -s pts/ptmx "$root/dev/ptmx"
  ln -s /proc/self/fd "$root/dev/fd"
  ln -s /proc/self/fd/0 "$root/dev/stdin"
  ln -s /proc/self/fd/1 "$root/dev/stdout"
  ln -s /proc/self/fd/2 "$root/dev/stderr"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/dev/shm"
  mount -t tmpfs -o mode=1777,nosuid,nodev tmpfs "$root/tmp"
  mount -t tmpfs -o mode=755,nosuid,nodev tmpfs "$root/run"
  mkdir -p "$root/run/lock"
  chmod 1777 "$root/run/lock"
  # Names resolve as on this machine, for apt.
  if [ -f /etc/resolv.conf ]; then
    : >"$root/run/resolv.conf"
    mount --bind -o ro "$(readlink -f /etc/resolv.conf)" "$root/run/resolv.conf"
  fi
  for dir in "$@"; do
    mkdir -p "$root$dir"
    mount --bind "$dir" "$root$dir"
  done
}

Run() {
  local root binds=()
  root=$(readlink -f "$1")
  shift
  while [ $# -gt 0 ] && [ "$1" != -- ]; do
    case "$1" in
      --bind) binds+=("$(readlink -f "$2")"); shift 2 ;;
      *) echo "usage: $0 run ROOT [--bind DIR]... -- COMMAND..." >&2; exit 2 ;;
    esac
  done
  [ "${1:-}" = -- ] && shift
  [ $# -gt 0 ] || { echo "usage: $0 run ROOT [--bind DIR]... -- COMMAND..." >&2; exit 2; }
  if [ -f "$root.skipped" ]; then
    Say "$(cat "$root.skipped")"
    exit 77
  fi
  if [ ! -f "$root/$READY" ]; then
    Say "no prepared root at $root: the $STAGE stage is skipped"
    exit 77
  fi
  InNamespaces env WIRLO_STAGE_INSIDE=1 bash "$0" inside "$root" "${#binds[@]}" "${binds[@]}" \
    -- "$@"
}

# Runs a command as the first process of new mount, PID and IPC namespaces
# and exits with its status. unshare ignores SIGTERM and SIGINT while it
# waits, so they are turned here into SIGKILL for unshare, which takes the
# namespace's first process with it (--kill-child), and with that every
# other process in the namespace. This script's own SIGKILL reaches
# unshare through its parent-death signal.
InNamespaces() {
  local child status=0
  setpriv --pdeathsig KILL unshare --mount --propagation private --pid --ipc --fork \
    --kill-child "$@" &
  child=$!
  trap 'kill -KILL $child 2>/dev/null; wait $child; exit 143' TERM
  trap 'kill -KILL $child 2>/dev/null; wait $child; exit 130' INT
  trap 'kill -KILL $child 2>/dev/null; wait $child; exit 129' HUP
  wait $child || status=$?
  trap - TERM INT HUP
  return $status
}

# The first process of the new PID namespace: it mounts, runs COMMAND as
# a child, and its own end takes every other process here with it.
Inside() {
  local root=$1 count=$2 binds=() status=0
  shift 2
  binds=("${@:1:$count}")
  shift "$count"
  [ "${1:-}" = -- ] && shift
  MountInside "$root" "${binds[@]}"
  chroot "$root" /usr/bin/env -i \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    HOME=/root LANG=C.UTF-8 TERM="${TERM:-dumb}" ${CI:+CI="$CI"} \
    /bin/sh -c 'cd "$0" 2>/dev/null || cd /; exec "$@"' "$PWD" "$@" || status=$?
  exit $status
}

# Whether the root holds package name, installed.
Holds() {
  chroot "$1" dpkg-query -W -f='${Status}' "$2" 2>/dev/null | grep -q "install ok installed"
}

Prepare() {
  local root=$1 url missing=() debs=() binds=() p updated=""
  shift
  url=$(Archive)
  ExportProxy
  mkdir -p "$(dirname "$root")"
  root=$(readlink -f "$root")
  exec 9>"$root.lock"
  flock 9
  rm -f "$root.skipped"
  if [ ! -f "$root/$READY" ]; then
    NeedNetwork "$url"
    rm -rf --one-file-system "$root"
    Say "making a $SUITE root in $root from $url"
    debootstrap --variant=minbase "$SUITE" "$root" "$url" >"$root.debootstrap.log" 2>&1 || {
      Say "debootstrap failed; its log, last lines:"
      tail -n 20 "$root.debootstrap.log" >&2
      exit 1
    }
    # Daemons that packages would start stay down; apt keeps no .debs.
    printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
    chmod 755 "$root/usr/sbin/policy-rc.d"
    printf 'APT::Keep-Downloaded-Packages "false";\nAPT::Install-Recommends "false";\n' \
      >"$root/etc/apt/apt.conf.d/90wirlo-stage"
    if [ -n "${http_proxy:-}" ]; then
      printf 'Acquire::http::Proxy "%s";\n' "$http_proxy" >"$root/etc/apt/apt.conf.d/91proxy"
    fi
    ln -sf /run/resolv.conf "$root/etc/resolv.conf"
    touch "$root/$READY"
  fi
  for p in "$@"; do
    case "$p" in
      *.deb) debs+=("/run/stage-debs/$(basename "$p")")
             binds+=("$(dirname "$(readlink -f "$p")")") ;;
      *) Holds "$root" "$p" || missing+=("$p") ;;
    esac
  done
  local apt=(apt-get -o DPkg::Lock::Timeout=600 -y -qq)
  if [ ${#missing[@]} -gt 0 ]; then
    NeedNetwork "$url"
    Say "installing into the root: ${missing[*]}"
    RunApt "$root" "" "${apt[@]}" update
    updated=1
    RunApt "$root" "" "${apt[@]}" install "${missing[@]}"
  fi
  local i
  for i in "${!debs[@]}"; do
    # Its dependencies may be new to the root, and only the archive has
    # them; with stale lists, it may have them under new versions.
    if ! RunApt "$root" "${binds[$i]}" "${apt[@]}" install --reinstall "${debs[$i]}" \
         >"$root.apt.log" 2>&1; then
      NeedNetwork "$url"
      [ -n "$updated" ] || RunApt "$root" "" "${apt[@]}" update
      updated=1
      RunApt "$root" "${binds[$i]}" "${apt[@]}" install --reinstall "${debs[$i]}"
    fi
  done
}

# apt inside the root, with the directory of a .deb at /run/stage-debs.
RunApt() {
  local root=$1 debdir=$2
  shift 2
  InNamespaces env WIRLO_STAGE_INSIDE=1 WIRLO_STAGE_DEBS="$debdir" bash "$0" apt "$root" "$@"
}

Apt() {
  local root=$1
  shift
  MountInside "$root"
  if [ -n "${WIRLO_STAGE_DEBS:-}" ]; then
    mkdir -p "$root/run/stage-debs"
    mount --bind -o ro "$WIRLO_STAGE_DEBS" "$root/run/stage-debs"
  fi
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive "$@"
}

[ "$(id -u)" -eq 0 ] || { Say "needs root: the $STAGE stage is skipped"; exit 77; }
command=${1:-}
shift || true
case "$command" in
  prepare) [ $# -ge 1 ] || { echo "usage: $0 prepare ROOT [PACKAGE|FILE.deb]..." >&2; exit 2; }
           Prepare "$@" ;;
  run)     [ $# -ge 1 ] || { echo "usage: $0 run ROOT [--bind DIR]... -- COMMAND..." >&2; exit 2; }
           Run "$@" ;;
  archive) Archive ;;
  inside)  [ -n "${WIRLO_STAGE_INSIDE:-}" ] || exit 2; Inside "$@" ;;
  apt)     [ -n "${WIRLO_STAGE_INSIDE:-}" ] || exit 2; Apt "$@" ;;
  *) echo "usage: $0 prepare|run|archive ..." >&2; exit 2 ;;
esac
