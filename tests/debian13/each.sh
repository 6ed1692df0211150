#!/usr/bin/env bash
# Runs each test of a gtest binary that FILTER picks in a process of its
# own, as ctest runs them on the build machine, so that one test's state
# never meets another's. Fails if any fails or if FILTER picks none.
# Usage: each.sh BINARY FILTER
set -uo pipefail
binary=$1 filter=$2
names=$("$binary" --gtest_list_tests --gtest_filter="$filter" |
        awk '/^[^ ]/ { suite = $1; next } { print suite $1 }') || exit 1
[ -n "$names" ] || { echo "each.sh: no test of $binary matches $filter" >&2; exit 1; }
failed=""
for name in $names; do
  "$binary" --gtest_filter="$name" || failed="$failed $name"
done
if [ -n "$failed" ]; then
  echo "failed:$failed" >&2
  exit 1
fi
