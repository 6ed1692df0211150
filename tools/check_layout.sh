#!/usr/bin/env bash
# Three rules of the source tree's layout, run by ctest.
#
#   check_layout.sh names ROOT
#     Every header is named after the source that defines what it declares:
#     beside X.h there is an X.cpp. A header that needs no source says so
#     with a line beginning "// Header-only:" and a reason; it may hold
#     types, constants, macros, includes and inline definitions, but must
#     declare no function or variable whose body lives elsewhere.
#
#   check_layout.sh portable ROOT DIR...
#     The files directly in each DIR (relative to ROOT) build without a
#     window system's headers: neither they nor any project header they
#     include, followed all the way down, includes <X11/...>, <GL/glx.h>,
#     <wayland-...>, <EGL/...>, <xkbcommon/...> or <libdecor.h>.
#
#   check_layout.sh driver ROOT
#     Each driver (platform/x11, platform/wayland) meets the portable Win32
#     subset only at the line between them. Of platform/user its files
#     include only the headers in DRIVER_INTERFACE below, which include
#     nothing else of it; no driver includes the whole API (platform/win32.h,
#     platform/scrnsave.h), nor anything of the other driver or the other's
#     window system's headers; no file names the subset's window table
#     (UserWindows[], WindowRecord, UserWindowCount); and the process entry
#     (platform/linux), which runs the library, includes of each driver
#     only its public header, DRIVER_PUBLIC below.
#
#   check_layout.sh idle ROOT
#     The idle watch (platform/idle) stands apart from the screen-saver
#     library, the subset and both drivers: of the project its files
#     include only each other and platform/report.h, and of window systems
#     only libwayland-client (<wayland-client...>, and the protocol headers
#     generated for it); nothing else of platform includes it but the
#     process entry (platform/linux), which runs it.
#
# Each offence is one line on stderr; the exit status is 1 if there is any.
set -euo pipefail

usage() {
  echo "usage: $0 names ROOT | portable ROOT DIR... | driver ROOT | idle ROOT" >&2
  exit 2
}
[ $# -ge 2 ] || usage
rule=$1 root=$2
shift 2
[ -d "$root" ] || { echo "check_layout: no directory $root" >&2; exit 2; }
cd "$root"

SOURCE_DIRS="bench geometry platform render saver tests tools"
failed=0
offend() {
  echo "$1" >&2
  failed=1
}

# Lines of a header that declare something defined elsewhere: an extern
# variable, or a function prototype ending in ";" that is not inline,
# constexpr, a typedef, a macro or a static_assert (a prototype that goes
# on over several lines counts by its first). Comments are dropped.
PROTOTYPE='^[A-Za-z_][A-Za-z0-9_:<>*& ]*[[:space:]*&]+[A-Za-z_][A-Za-z0-9_]*[[:space:]]*'
outside_declarations() {
  sed -e 's://.*$::' "$1" |
    grep -E "^[[:space:]]*extern[[:space:]]|$PROTOTYPE\\(.*\\)[[:space:]A-Za-z]*;[[:space:]]*\$|$PROTOTYPE\\([^)]*,[[:space:]]*\$" |
    grep -Ev '^[[:space:]]*(inline|constexpr|static|typedef|#|static_assert|return)\b' || true
}

check_names() {
  local header source
  while IFS= read -r header; do
    source=${header%.h}.cpp
    if grep -q '^// Header-only:' "$header"; then
      if [ -e "$source" ]; then
        offend "$header: marked header-only, yet $source exists"
      fi
      outside_declarations "$header" | while IFS= read -r line; do
        echo "$header: marked header-only, yet declares: $line" >&2
      done
      if [ -n "$(outside_declarations "$header")" ]; then
        failed=1
      fi
    elif [ ! -e "$source" ]; then
      offend "$header: no $source beside it, and not marked \"// Header-only:\""
    fi
  done < <(find $SOURCE_DIRS -name '*.h' 2>/dev/null | sort)
}

# Project headers that file includes, as paths from the root.
project_includes() {
  sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$1"
}

X11_INCLUDE='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(X11/|GL/glx\.h|wayland-|EGL/|xkbcommon/|libdecor)'
# Each driver's window system, which the other driver's files do not include.
X11_ONLY='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(X11/|GL/glx\.h)'
WAYLAND_ONLY='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(wayland-|EGL/|xkbcommon/|libdecor)'

# Prints "via" chains from file to an X11 include, if there is one.
declare -A SEEN
reaches_x11() {
  local file=$1 chain=$2 included
  [ -n "${SEEN[$file]:-}" ] && return 1
  SEEN[$file]=1
  if grep -Eq "$X11_INCLUDE" "$file"; then
    echo "$chain$(grep -Eo "$X11_INCLUDE[^>]*>" "$file" | head -n 1 | sed 's/.*include[[:space:]]*//')"
    return 0
  fi
  while IFS= read -r included; do
    [ -e "$included" ] || continue
    if reaches_x11 "$included" "$chain$included -> "; then
      return 0
    fi
  done < <(project_includes "$file")
  return 1
}

check_portable() {
  local dir file path
  [ $# -ge 1 ] || usage
  for dir in "$@"; do
    [ -d "$dir" ] || { offend "$dir: no such folder"; continue; }
    for file in "$dir"/*.h "$dir"/*.cpp; do
      [ -e "$file" ] || continue
      SEEN=()
      if path=$(reaches_x11 "$file" "$file -> "); then
        offend "$dir is portable, but $path"
      fi
    done
  done
}

# What a driver may include of platform/user: the table and the types it
# carries, the Win32 API headers whose PostMessage and UserWindow* and
# UserDialog* reports it calls, and the services the subset offers it.
DRIVER_INTERFACE="user_driver.h win32_types.h icon_image.h window.h dialog_box.h message_queue.h
driver_services.h own_window.h"
# What the process entry may include of each driver: the header that
# declares its table and its place in the entry's list.
DRIVER_PUBLIC="platform/x11/x11_driver.h platform/wayland/wayland_driver.h"
WHOLE_API='^platform/(win32|scrnsave)\.h$'
WINDOW_TABLE='(^|[^A-Za-z0-9_])(UserWindows|WindowRecord|UserWindowCount|UserFindWindowRecord)([^A-Za-z0-9_]|$)'

in_interface() {
  local name
  for name in $DRIVER_INTERFACE; do
    [ "$1" = "platform/user/$name" ] && return 0
  done
  return 1
}

check_driver() {
  local file included name line
  for name in $DRIVER_INTERFACE; do
    file=platform/user/$name
    [ -e "$file" ] || { offend "$file: in the driver's interface, but no such header"; continue; }
    while IFS= read -r included; do
      case $included in
        platform/user/*) in_interface "$included" ||
          offend "$file is the driver's interface, but includes $included" ;;
      esac
    done < <(project_includes "$file")
  done
  for file in platform/x11/*.h platform/x11/*.cpp platform/wayland/*.h platform/wayland/*.cpp; do
    [ -e "$file" ] || continue
    local own=${file#platform/} other=x11 foreign=$X11_ONLY
    own=${own%%/*}
    [ "$own" = x11 ] && other=wayland foreign=$WAYLAND_ONLY
    while IFS= read -r included; do
      case $included in
        platform/user/*) in_interface "$included" ||
          offend "$file: the driver includes $included, which is the subset's own" ;;
        platform/$other/*)
          offend "$file: the $own driver includes $included, the $other driver's" ;;
      esac
      if [[ $included =~ $WHOLE_API ]]; then
        offend "$file: the driver includes $included, the whole Win32 API"
      fi
    done < <(project_includes "$file")
    if grep -Eq "$foreign" "$file"; then
      offend "$file: the $own driver includes $(grep -Eo "$foreign[^>]*>" "$file" | head -n 1 | sed 's/.*include[[:space:]]*//'), the $other driver's window system"
    fi
    while IFS= read -r line; do
      offend "$file: the driver reads the subset's window table: $line"
    done < <(sed -e 's://.*$::' "$file" | grep -nE "$WINDOW_TABLE" || true)
  done
  for file in platform/linux/*.h platform/linux/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      case $included in
        platform/x11/* | platform/wayland/*) [[ " $DRIVER_PUBLIC " == *" $included "* ]] ||
          offend "$file: the process entry includes $included, a driver's own" ;;
      esac
    done < <(project_includes "$file")
  done
}

# Window-system headers other than libwayland-client's.
NOT_WAYLAND_CLIENT='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(X11/|GL/|EGL/|xkbcommon/|libdecor|wayland-(egl|cursor|server))'

check_idle() {
  local file included
  for file in platform/idle/*.h platform/idle/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      case $included in
        platform/idle/*|platform/report.h) ;;
        platform/*) offend "$file: the idle watch includes $included" ;;
      esac
    done < <(project_includes "$file")
    if grep -Eq "$NOT_WAYLAND_CLIENT" "$file"; then
      offend "$file: the idle watch includes $(grep -Eo "$NOT_WAYLAND_CLIENT[^>]*>" "$file" | head -n 1 | sed 's/.*include[[:space:]]*//')"
    fi
  done
  for file in platform/x11/*.h platform/x11/*.cpp platform/wayland/*.h platform/wayland/*.cpp \
              platform/user/*.h platform/user/*.cpp platform/*.h platform/*.cpp; do
    [ -e "$file" ] || continue
    while IFS= read -r included; do
      case $included in
        platform/idle/*) offend "$file includes $included, the idle watch's" ;;
      esac
    done < <(project_includes "$file")
  done
}

case $rule in
  names) [ $# -eq 0 ] || usage; check_names ;;
  idle) [ $# -eq 0 ] || usage; check_idle ;;
  portable) check_portable "$@" ;;
  driver) [ $# -eq 0 ] || usage; check_driver ;;
  *) usage ;;
esac
exit $failed
