#!/usr/bin/env bash
# Builds everything and runs every test (unit, in-process runs, end-to-end
# runs of the built program, the install tests, the manual page,
# and the terminal tests when tmux is there; a test whose tool is missing is
# reported as skipped, and listed at the end with its reason). Tests are
# switched on here whatever an earlier configuration of the build directory
# left (the demo switches them off), and a run in which no test ran fails.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need cmake cmake
need g++ g++
need_gtest
need_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev
want groff groff-base "the manual page's rendering check"
want mandoc mandoc "the manual page's lint check"
want tmux tmux "the terminal tests (terminal, terminal_scan, slow_reads)"
want strace strace "the tests that hold a run (terminal_scan, slow_reads, header_endings, two_installs)"
want python3 python3 "the crash tests, bounded_input and header_endings"
want chromium chromium "the browser test of the web page (install it with --no-install-recommends)"
build=${BUILD_DIR:-build}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=ON ${CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j "${JOBS:-$(nproc)}"
# The skipped tests are listed at the end with their reasons, from ctest's
# record of the run (its summary names them without).
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "${JOBS:-$(nproc)}" \
  --output-junit "$(realpath "$build")/ctest.xml" ${CTEST_ARGS:-} || status=$?
bash scripts/skipped.sh "$build/ctest.xml"
exit $status
