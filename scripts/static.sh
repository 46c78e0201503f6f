#!/usr/bin/env bash
# Builds the static download for Linux users of any distribution and tests
# it:
#   scripts/static.sh x86_64     build-static-x86_64/korviden-<version>-linux-x86_64.tar.gz
#   scripts/static.sh aarch64    build-static-aarch64/korviden-<version>-linux-aarch64.tar.gz
# The program is linked statically with glibc and libstdc++ (the aarch64 one
# with Debian's cross compiler), stripped, and packed by `cpack -G TGZ` with
# its manual page, LICENSE and README.md. The test
# (tests/install/static_download.sh) runs it in an empty root directory (the
# aarch64 one under qemu-user), compares its headers with those of a
# dynamic build for this machine (made in build-static-PROCESSOR/native, or
# NATIVE_DIR) and
# builds it a second time elsewhere for the same archive bytes. Installs
# with apt-get what is missing. JOBS sets the number of parallel jobs
# (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
processor=${1:-}
toolchain=()
qemu=
case $processor in
  x86_64)
    if [ "$(uname -m)" != x86_64 ]; then
      echo "scripts/static.sh x86_64 is built on an x86_64 machine" >&2
      exit 2
    fi
    ;;
  aarch64)
    triplet=aarch64-linux-gnu
    toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/$triplet.cmake")
    qemu=qemu-aarch64
    ;;
  *)
    echo "usage: scripts/static.sh x86_64|aarch64" >&2
    exit 2
    ;;
esac
build=${BUILD_DIR:-build-static-$processor}
native=${NATIVE_DIR:-$build/native}
jobs=${JOBS:-$(nproc)}

. scripts/packages.sh
package_for_command cmake cmake
package_for_command g++ g++
package_for_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev  # for every target
package_for_file /usr/lib/x86_64-linux-gnu/libc.a libc6-dev
package_for_command readelf binutils
package_for_command git git
if [ -n "$qemu" ]; then
  package_for_command "$triplet-g++" "g++-$triplet"
  package_for_command "$qemu" qemu-user
fi
[ "$(id -u)" = 0 ] || package_for_command fakeroot fakeroot  # the archive's owner, root
install_missing_packages
as_root=()
[ "$(id -u)" = 0 ] || as_root=(fakeroot)

echo "== dynamic build for this machine to compare with"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF >/dev/null
cmake --build "$native" -j "$jobs" --target korviden sample_bbs

echo "== static build for $processor"
cmake -S . -B "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF \
  -DKORVIDEN_STATIC=ON >/dev/null
cmake --build "$build" -j "$jobs" --target korviden
(cd "$build" && "${as_root[@]}" cpack -G TGZ -B "$PWD")
ls "$build"/korviden-*-linux-"$processor".tar.gz

echo "== the static download's test"
JOBS=$jobs tests/to_its_end.sh "$PWD/tests/install/static_download.sh" cmake cpack "$build" \
  "$processor" "$native/korviden" "$native/sample_bbs" $qemu
