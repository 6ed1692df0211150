#!/usr/bin/env bash
# make test's tree and the tree a user's targets build are two: what make
# test caches there (tests, benchmarks, warnings as errors) must never reach
# make run, make install or make animation, nor they flip it back. Read
# from make's own plan of each target (make -n runs nothing).
set -euo pipefail
src=$1
plan() { make -n -s -C "$src" "$@" BUILD=/user-tree TESTBUILD=/test-tree WINBUILD=/win-tree; }
# The trees a target configures, one a line.
trees() { plan "$@" | grep -o -- '-B [^ ]*' | sort -u; }

fail=0
[ "$(trees test)" = "$(printf -- '-B /test-tree\n-B /win-tree')" ] ||
  { echo "make test configures: $(trees test | tr '\n' ' ')"; fail=1; }
for target in run build install animation; do
  [ "$(trees $target)" = "-B /user-tree" ] ||
    { echo "make $target configures: $(trees $target | tr '\n' ' ')"; fail=1; }
  if plan $target | grep -q -- '-DWIRLO_TESTS=ON\|-DWIRLO_BENCH=ON\|-DWIRLO_WERROR=ON'; then
    echo "make $target asks for tests, benchmarks or warnings as errors"; fail=1
  fi
done
exit $fail
