#!/usr/bin/env bash
# Two rules of the source tree's layout, run by ctest.
#
#   check_layout.sh names ROOT
#     Every header is named after the source that defines what it declares:
#     beside X.h there is an X.cpp. A header that needs no source says so
#     with a line beginning "// Header-only:" and a reason; it may hold
#     types, constants, macros, includes and inline definitions, but must
#     declare no function or variable whose body lives elsewhere.
#
#   check_layout.sh portable ROOT DIR...
#     The files directly in each DIR (relative to ROOT) build without an X
#     server's headers: neither they nor any project header they include,
#     followed all the way down, includes <X11/...> or <GL/glx.h>.
#
# Each offence is one line on stderr; the exit status is 1 if there is any.
set -euo pipefail

usage() {
  echo "usage: $0 names ROOT | portable ROOT DIR..." >&2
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

X11_INCLUDE='^[[:space:]]*#[[:space:]]*include[[:space:]]*<(X11/|GL/glx\.h)'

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

case $rule in
  names) [ $# -eq 0 ] || usage; check_names ;;
  portable) check_portable "$@" ;;
  *) usage ;;
esac
exit $failed
