#!/usr/bin/env bash
# Cross-builds KORVIDEN for another Debian architecture and runs its tests
# under qemu-user:
#   scripts/cross.sh ARCH            build-ARCH/, every test run emulated
#   scripts/cross.sh ARCH package    its Debian package, made from debian/
#                                    by scripts/debian.sh in Debian's clean
#                                    build root with the cross compiler
#                                    installed there (build-debian/ARCH/
#                                    korviden_<version>_ARCH.deb), then
#                                    installed in a fresh root and run under
#                                    qemu-user (tests/install/package.sh)
# ARCH is arm64, armhf or s390x. Installs with apt-get what is missing (the
# cross compiler, qemu-user, GoogleTest's sources). A
# build for this machine (build-ARCH/native) is made too: the target's
# headers are compared with its headers. JOBS sets the number of parallel
# jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-}
what=${2:-tests}
case $arch in
  arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
  *)
    echo "usage: scripts/cross.sh arm64|armhf|s390x [package]" >&2
    exit 2
    ;;
esac
case $what in tests | package) ;; *)
  echo "usage: scripts/cross.sh $arch [package]" >&2
  exit 2
  ;;
esac
build=${BUILD_DIR:-build-$arch}
jobs=${JOBS:-$(nproc)}

. scripts/packages.sh
package_for_command cmake cmake
package_for_command g++ g++
package_for_command "$triplet-g++" "g++-$triplet"
package_for_command "$qemu" qemu-user
package_for_file /usr/src/googletest/CMakeLists.txt googletest
package_for_command python3 python3
package_for_command tmux tmux
install_missing_packages

echo "== build for this machine to compare with"
cmake -S . -B "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF >/dev/null
cmake --build "$build/native" -j "$jobs" --target korviden sample_bbs

if [ "$what" = package ]; then
  # The Debian package, made from debian/ in Debian's clean build root, by
  # the cross compiler installed there (scripts/debian.sh), then installed
  # in a fresh root and run under qemu-user on the demo BBS.
  JOBS=$jobs bash scripts/debian.sh build "$arch"
  bash scripts/debian.sh try "$arch" "$build/native/sample_bbs" "$qemu"
  exit 0
fi

echo "== $arch build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=ON \
  -DKORVIDEN_NATIVE_TOOLS="$PWD/$build/native" >/dev/null
cmake --build "$build" -j "$jobs"

echo "== $arch tests under $qemu"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
