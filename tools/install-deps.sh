#!/usr/bin/env bash
# Installs the Debian packages a make target needs, and only those missing.
# Usage: tools/install-deps.sh run|test|bench|windows|package
#        tools/install-deps.sh --list TARGET   (prints the names, installs nothing)
#
# Each kind of package is named in one place, and this script reads it
# there:
#   - what the build needs: Build-Depends in debian/control;
#   - what the package's own tests need: each test's Depends in
#     debian/tests/control;
#   - what the saver needs to run: the package's Depends, which
#     dpkg-shlibdeps finds from the libraries it links (a build from the
#     sources has them through the -dev packages of Build-Depends).
# The lists below are what neither file holds: the tools and peers that only
# the suite's own tests, the benchmarks and the Windows build use.
set -euo pipefail
cd "$(dirname "$0")/.."

list=""
if [ "${1:-}" = --list ]; then
  list=1
  shift
fi

# The tests' and benchmarks' private X sessions: XTest input, XRes client
# counts, XFixes cursor checks, core fonts for the daemons' own windows.
X_TEST="xfonts-base libxtst-dev libxres-dev libxfixes-dev"
# A screen that changes size: Xephyr nested in Xvfb, resized by xrandr.
RANDR="xserver-xephyr x11-xserver-utils"
# A window manager that frames, iconifies and closes windows: the tests of
# hidden hosts and of -window.
WM="openbox"
UNIT="libgtest-dev valgrind clang"
WINDOWS="g++-mingw-w64-x86-64 mingw-w64-x86-64-dev binutils-mingw-w64-x86-64 wine wine64"
# Real clients of the hack command line: XScreenSaver's daemon and its
# settings program, and xsecurelock. The bench also races XScreenSaver's
# glknots, from xscreensaver-gl-extra, and the idle watch swayidle.
DAEMON="xscreensaver xsecurelock"
# MATE's saver, which lists and runs Wirlo from its desktop entry, and
# xwininfo, which measures its settings' preview.
MATE="mate-screensaver x11-utils"
# make package: dpkg-buildpackage itself (the rest of the Debian build is
# Build-Depends) and the Windows installer (makensis).
PACKAGE="dpkg-dev fakeroot nsis"
# The suite lints the .deb, checks the idle watch's user unit with
# systemd-analyze, and runs the package's own tests with autopkgtest in
# roots that debootstrap makes (the Debian 13 stage too).
DEBIAN="lintian systemd autopkgtest debootstrap"
# A Wayland session for the end-to-end tests, beside the package's own
# (sway, grim): its XWayland, wtype for keys; xhost lets the test process
# into that XWayland; nlohmann's JSON library (header-only) reads swaymsg's
# replies; weston, a compositor with no idle protocol, for the idle watch,
# and one that leaves decorations to the client, whose title bar libdecor's
# cairo plugin draws (the package depends on it; the build tree's wirlo
# needs it too). weston, KWin and GNOME Shell (with dbus-daemon for their
# buses) also run in a window on an Xvfb for /s through their XWayland.
WAYLAND="xwayland wtype x11-xserver-utils nlohmann-json3-dev weston kwin-wayland dbus-daemon
         gnome-shell libdecor-0-plugin-1-cairo"

# The values of field $2 in every paragraph of the deb822 file $1 (in the
# paragraph whose Tests field names $3, when given), joined by commas.
Field() {
  awk -v field="$2" -v test="${3:-}" '
    function flush() {
      if (value != "" && (test == "" || (" " tests " ") ~ (" " test " ")))
        out = out (out == "" ? "" : ", ") value
      value = ""; tests = ""; in_field = 0
    }
    /^#/ { next }
    /^[ \t]*$/ { flush(); next }
    /^[ \t]/ { if (in_field) value = value " " $0; next }
    {
      name = tolower(substr($0, 1, index($0, ":") - 1))
      rest = substr($0, index($0, ":") + 1)
      in_field = name == tolower(field)
      if (in_field) value = rest
      if (name == "tests") { tests = rest; gsub(/,/, " ", tests) }
    }
    END { flush(); print out }' "$1"
}

# A dependency line without the entries that only dpkg fills in or that
# name the package itself: ${...} substitutions, @ and @builddeps@.
WithoutPlaceholders() {
  tr ',' '\n' | sed -e 's/^[[:space:]]*//' -e 's/[[:space:]]*$//' |
    { grep -v -e '^\$' -e '^@' -e '^$' || true; } | paste -sd, - | sed 's/,/, /g'
}

# Debian's build-essential is every source package's implied build
# dependency (the compiler, make, dpkg-dev).
BUILD="build-essential, $(Field debian/control Build-Depends)"
# Every target but make package builds with CMake alone; only dpkg-buildpackage
# reads debhelper's compatibility level.
CMAKE_BUILD=$(tr ',' '\n' <<<"$BUILD" | grep -v 'debhelper-compat' | paste -sd, -)
RUN=$(Field debian/control Depends | WithoutPlaceholders)
TESTS=$(Field debian/tests/control Depends | WithoutPlaceholders)
# make run without a display does what the package's x11-picture test
# does: the saver on a private X server, read back with xwd and ImageMagick.
RUN_HEADLESS=$(Field debian/tests/control Depends x11-picture | WithoutPlaceholders)

Join() {
  local all="" part
  for part in "$@"; do
    part=$(sed -e 's/^[[:space:],]*//' -e 's/[[:space:],]*$//' <<<"$part")
    [ -n "$part" ] && all="${all:+$all, }$part"
  done
  echo "$all"
}
# Lists of words as a dependency line.
Words() {
  # shellcheck disable=SC2048,SC2086
  printf '%s, ' $*
}

case "${1:-test}" in
  run)     want=$(Join "$CMAKE_BUILD" "$RUN" "$RUN_HEADLESS") ;;
  windows) want=$(Join "$CMAKE_BUILD" "$(Words "$WINDOWS")") ;;
  package) want=$(Join "$BUILD" "$(Words "$PACKAGE")") ;;
  bench)   want=$(Join "$CMAKE_BUILD" "$TESTS" "$(Words "$X_TEST" xscreensaver-gl-extra swayidle "$WAYLAND")") ;;
  # make test also runs make run headless, and the package's own tests.
  test)    want=$(Join "$BUILD" "$RUN" "$TESTS" "$(Words "$X_TEST" "$UNIT" "$WINDOWS" "$WM" "$RANDR" \
                        "$DAEMON" "$MATE" "$PACKAGE" "$DEBIAN" "$WAYLAND")") ;;
  *) echo "usage: $0 [--list] run|test|bench|windows|package" >&2; exit 2 ;;
esac

# The packages a dependency line names, one a line: the first of each
# set of alternatives, without versions, architectures or profiles.
Names() {
  tr ',' '\n' | sed -e 's/|.*//' -e 's/[[(<].*//' -e 's/:[a-z0-9]*//' -e 's/[[:space:]]//g' |
    { grep -v '^$' || true; } | sort -u
}

# The runtime that goes with the installed clang (see below).
ClangRuntime() {
  local major
  command -v clang >/dev/null || return 0
  major=$(clang --version | sed -n 's/.*clang version \([0-9]*\).*/\1/p' | head -n 1)
  [ -n "$major" ] && echo "libclang-rt-$major-dev"
  return 0
}

if [ -n "$list" ]; then
  Names <<<"$want"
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

Update() {
  [ -n "$updated" ] && return 0
  $SUDO apt-get $APT_LOCK update -qq
  updated=1
}

# apt itself reads the lines, versions and alternatives included; a
# simulation, which needs no root, says what is missing. One that fails
# (no package lists yet) asks for an update first.
Missing() {
  local plan
  plan=$(apt-get satisfy -s -qq "$1" 2>/dev/null) || { echo "(unknown until apt-get update)"; return 0; }
  sed -n 's/^Inst \([^ ]*\).*/\1/p' <<<"$plan" | paste -sd' ' -
}

Satisfy() {
  local missing
  missing=$(Missing "$1")
  [ -z "$missing" ] && return 0
  echo "Installing: $missing"
  Update
  $SUDO apt-get $APT_LOCK satisfy -y -qq --no-install-recommends "$1"
}

Satisfy "$want"

# The fuzzer needs clang's sanitizer runtime, which Debian packages apart
# from clang under clang's own major version (older releases ship it inside
# libclang-common). Whatever clang the distribution has, find its runtime.
if [ "${1:-test}" = test ]; then
  runtime=$(ClangRuntime)
  if [ -n "$runtime" ] && ! dpkg-query -W -f='${Status}' "$runtime" 2>/dev/null |
       grep -q "install ok installed"; then
    Update
    if apt-cache show "$runtime" >/dev/null 2>&1; then
      Satisfy "$runtime"
    fi
  fi
fi
