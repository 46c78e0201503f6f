#!/usr/bin/env bash
# Builds the Windows program, build-windows/korviden.exe (and sample_bbs.exe
# and the test programs), with mingw-w64 on Linux, and runs the Windows
# tests under wine in a wine prefix of their own, made for the run and
# removed after it. Installs with apt-get what is missing (the mingw-w64
# compiler, wine and wine64, GoogleTest's sources, tmux, strace). The
# Windows runs are compared with those of a Linux build of korviden and
# sample_bbs (build/, or NATIVE_DIR; scripts/architecture.sh).
# With --release, once every test has passed, it makes the Windows zip,
# build-windows/korviden-<version>-windows-x64.zip (cpack), and
# build-windows/SHA256SUMS beside it.
# JOBS sets the number of parallel build jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
release=no
case "${1:-}" in
  --release) release=yes ;;
  "") ;;
  *)
    echo "usage: $0 [--release]" >&2
    exit 2
    ;;
esac
build=${BUILD_DIR:-build-windows}
jobs=${JOBS:-$(nproc)}

. scripts/packages.sh
package_for_command cmake cmake
package_for_command g++ g++
package_for_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev  # for every target
package_for_command x86_64-w64-mingw32-g++-posix g++-mingw-w64-x86-64-posix
package_for_command wine wine         # the launcher
package_for_file /usr/lib/wine/wine64 wine64
package_for_file /usr/src/googletest/CMakeLists.txt googletest
package_for_command tmux tmux
package_for_command strace strace     # the scan held long
package_for_command python3 python3
package_for_command groff groff-base  # the zip's manual page as text
package_for_command unzip unzip       # the zip's test
package_for_command zip zip           # the zip, made again with the commit's times
install_missing_packages

echo "== Linux build to compare with"
. scripts/architecture.sh
linux=$(native_build)

echo "== Windows build"
# A lean build: the zip's program is stripped, so that line tables in place
# of full debug information leave the zip as it was.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_LEAN_BUILD=ON -DKORVIDEN_LINUX_TOOLS="$linux" >/dev/null
cmake --build "$build" -j "$jobs"

echo "== Windows tests under wine"
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/korviden-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all  # wine's own notes would land in the programs' standard error
cleanup() {
  wineserver -k 2>/dev/null || true  # the server of this prefix only
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
wineboot --init >/dev/null 2>&1
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"

if [ $release = yes ]; then
  echo "== Windows zip"
  (cd "$build" && cpack >/dev/null)
  ls "$build"/korviden-*-windows-*.zip "$build/SHA256SUMS"
fi
