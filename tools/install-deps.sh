#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those missing.
# Usage: tools/install-deps.sh run|test|bench|windows|package
#        tools/install-deps.sh --list TARGET   (prints the names, installs nothing)
set -euo pipefail

list=""
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi

# Building and running: compilers, GL and GLU, Xlib, Xft for the dialog's
# text and a font for it, RandR to tell an XWayland, and windres, which
# compiles saver/wirlo.rc for Linux too (mingw-w64-common has the headers it
# includes). The Wayland driver: libwayland-client and wayland-egl
# (libwayland-dev, which brings wayland-scanner), the protocols' XML it
# generates code from, EGL, and xkbcommon, which reads the compositor's keymap.
# The idle watch: sd-bus (libsystemd-dev) for GNOME's idle time, and KDE's
# idle protocol's XML (plasma-wayland-protocols).
BASE="cmake g++ make pkg-config libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri
      libx11-dev libxft-dev libxrandr-dev fontconfig fonts-dejavu-core
      binutils-mingw-w64-x86-64 mingw-w64-common
      libwayland-dev wayland-protocols libegl-dev libxkbcommon-dev
      libsystemd-dev plasma-wayland-protocols"
# make run without a display: a private X server and its screenshot.
RUN_HEADLESS="xvfb x11-apps imagemagick"
# The tests' and benchmarks' private X sessions: XTest input, XRes client
# counts, XFixes cursor checks, core fonts for the daemons' own windows.
X_TEST="xvfb xfonts-base libxtst-dev libxres-dev libxfixes-dev"
# A screen that changes size: Xephyr nested in Xvfb, resized by xrandr.
RANDR="xserver-xephyr x11-xserver-utils"
# A window manager that frames, iconifies and closes windows: the tests of
# hidden hosts and of -window.
WM="openbox"
UNIT="libgtest-dev valgrind clang"
WINDOWS="g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine wine64"
# Real clients of the hack command line: XScreenSaver's daemon and its
# settings program, and xsecurelock. The bench also races XScreenSaver's
# glknots, from xscreensaver-gl-extra.
DAEMON="xscreensaver xsecurelock"
# MATE's saver, which lists and runs Wirlo from its desktop entry, the
# check of that entry, and xwininfo, which measures its settings' preview.
MATE="mate-screensaver desktop-file-utils x11-utils"
# make package: the Debian package's build (dpkg-buildpackage with dh, under
# fakeroot) and the Windows installer (makensis); the tests lint the .deb,
# and check the idle watch's user unit with systemd-analyze.
PACKAGE="debhelper dpkg-dev fakeroot nsis"
LINT="lintian systemd"
# A Wayland session for the end-to-end tests: sway headless with its
# XWayland, grim to read the output back, wtype for keys, libwayland-client
# for the seat's virtual pointer; xhost lets the test process into that
# XWayland; nlohmann's JSON library (header-only) reads swaymsg's replies;
# weston, a compositor with no idle protocol, for the idle watch.
WAYLAND="sway xwayland grim wtype libwayland-dev x11-xserver-utils nlohmann-json3-dev weston"
# The Debian 13 stage's root, made with Debian's own tool.
DEBIAN13="debootstrap"

case "${1:-test}" in
  run)     want="$BASE $RUN_HEADLESS" ;;
  windows) want="$BASE $WINDOWS" ;;
  package) want="$BASE $PACKAGE" ;;
  bench)   want="$BASE $X_TEST xscreensaver-gl-extra $WAYLAND" ;;
  # make test also runs make run headless, with its own packages in place.
  test)    want="$BASE $RUN_HEADLESS $X_TEST $UNIT $WINDOWS $WM $RANDR $DAEMON $MATE $PACKAGE $LINT $WAYLAND $DEBIAN13" ;;
  *) echo "usage: $0 [--list] run|test|bench|windows|package" >&2; exit 2 ;;
esac

# The runtime that goes with the installed clang (see below).
ClangRuntime() {
  local major
  command -v clang >/dev/null || return 0
  major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  [ -n "$major" ] && echo "libclang-rt-$major-dev"
  return 0
}

if [ -n "$list" ]; then
  # shellcheck disable=SC2086
  printf '%s\n' $want
  [ "${1:-test}" = test ] && ClangRuntime
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
# Another apt run (an unattended upgrade, a second make in another tree)
# may hold dpkg's lock: wait for it instead of failing at once.
APT_LOCK="-o DPkg::Lock::Timeout=600"
updated=""

Installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}

Update() {
  [ -n "$updated" ] && return 0
  $SUDO apt-get $APT_LOCK update -qq
  updated=1
}

Install() {
  local missing="" p
  for p in "$@"; do
    Installed "$p" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing:$missing"
  Update
  # shellcheck disable=SC2086
  $SUDO apt-get $APT_LOCK install -y -qq --no-install-recommends $missing
}

Install $want

# The fuzzer needs clang's sanitizer runtime, which Debian packages apart
# from clang under clang's own major version (older releases ship it inside
# libclang-common). Whatever clang the distribution has, find its runtime.
if [ "${1:-test}" = test ]; then
  runtime=$(ClangRuntime)
  if [ -n "$runtime" ] && ! Installed "$runtime"; then
    Update
    if apt-cache show "$runtime" >/dev/null 2>&1; then
      Install "$runtime"
    fi
  fi
fi
