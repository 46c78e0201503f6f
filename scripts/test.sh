#!/usr/bin/env bash
# Builds everything and runs every test (unit, in-process runs, end-to-end
# runs of the built program, and the terminal tests when tmux is there).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/need.sh
need cmake cmake
need g++ g++
need_gtest
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)"
