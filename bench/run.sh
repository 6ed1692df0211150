#!/usr/bin/env bash
# Runs every benchmark against the build in $1. Each starts and stops its own
# Xvfb. One llvmpipe thread keeps CPU figures comparable between runs.
set -euo pipefail
BUILD=${1:-build}
export LP_NUM_THREADS=${LP_NUM_THREADS:-1}

echo "== mesh"
"$BUILD/bench/mesh_bench"
echo
echo "== one frame"
"$BUILD/bench/draw_bench"
echo "-- the same on a 64x48 screen: what is left is the cost per draw call"
"$BUILD/bench/draw_bench" 64x48
echo
echo "== the running saver"
"$BUILD/bench/saver_bench"
echo
echo "== natively on Wayland and through XWayland"
"$BUILD/bench/wayland_bench"
echo
echo "== the idle watch against swayidle"
"$BUILD/bench/idle_bench"
