#!/usr/bin/env bash
# Builds the program and the sample-BBS builder, makes the sample BBS of
# samples/pellmore.bbs in demo/, and runs the program there in quiet mode.
# The header files land in demo/ (the current directory of the run); one of
# them is shown at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
need cmake cmake
need g++ g++
need_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev
. scripts/architecture.sh
# The demo needs no GoogleTest: a new build directory is configured without
# the tests, one that has them (scripts/test.sh ran first) keeps them.
build=$(NATIVE_DIR=${BUILD_DIR:-build} native_build)
rm -rf demo && mkdir demo
"$build/sample_bbs" samples/pellmore.bbs demo >/dev/null
cd demo
# The BBS's files carry DOS paths on drive C:, which is this folder.
export KORVIDEN_DRIVE_C="$PWD"
status=0
"$build/korviden" pellmore -q || status=$?
echo
echo "exit status $status; header files in $PWD:"
ls *.HDR
echo
echo "1.HDR (code page 437 shown as UTF-8):"
iconv -f CP437 -t UTF-8 1.HDR
