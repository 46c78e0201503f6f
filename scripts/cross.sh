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
#   scripts/cross.sh ARCH headers    build-ARCH/ with only the program and
#                                    sample_bbs: the headers compared with
#                                    this machine's
#   scripts/cross.sh ARCH quick      the same, then the package, as
#                                    "package" makes and tries it
# ARCH is a Debian architecture: arm64, armel, armhf, i386, mips64el,
# ppc64el, riscv64 or s390x. Installs with apt-get what is missing (the
# cross compiler, qemu-user, GoogleTest's sources). A build for this machine
# (build-ARCH/native, or NATIVE_DIR, which several runs may share) is made
# too: the target's headers are compared with its headers. JOBS sets the
# number of parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
arch=${1:-}
what=${2:-tests}
case $arch in
  arm64) triplet=aarch64-linux-gnu qemu=qemu-aarch64 ;;
  armel) triplet=arm-linux-gnueabi qemu=qemu-arm ;;
  armhf) triplet=arm-linux-gnueabihf qemu=qemu-arm ;;
  i386) triplet=i686-linux-gnu qemu=qemu-i386 ;;
  mips64el) triplet=mips64el-linux-gnuabi64 qemu=qemu-mips64el ;;
  ppc64el) triplet=powerpc64le-linux-gnu qemu=qemu-ppc64le ;;
  riscv64) triplet=riscv64-linux-gnu qemu=qemu-riscv64 ;;
  s390x) triplet=s390x-linux-gnu qemu=qemu-s390x ;;
  *)
    echo "usage: scripts/cross.sh arm64|armel|armhf|i386|mips64el|ppc64el|riscv64|s390x [package|quick|headers]" >&2
    exit 2
    ;;
esac
case $what in tests | package | quick | headers) ;; *)
  echo "usage: scripts/cross.sh $arch [package|quick|headers]" >&2
  exit 2
  ;;
esac
build=${BUILD_DIR:-build-$arch}
native=${NATIVE_DIR:-$build/native}
jobs=${JOBS:-$(nproc)}

. scripts/packages.sh
package_for_command cmake cmake
package_for_command g++ g++
package_for_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev  # for every target
package_for_command "$triplet-g++" "g++-$triplet"
package_for_command "$qemu" qemu-user
package_for_file /usr/src/googletest/CMakeLists.txt googletest
package_for_command python3 python3
package_for_command tmux tmux
install_missing_packages

echo "== build for this machine to compare with"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF >/dev/null
cmake --build "$native" -j "$jobs" --target korviden sample_bbs

# The Debian package, made from debian/ in Debian's clean build root (of
# trixie, or of bookworm for mips64el, or DEBIAN_SUITE's), by the cross
# compiler installed there (scripts/debian.sh), then installed in a fresh
# root and run under qemu-user on the demo BBS.
make_and_try_package() {
  echo "== $arch package from debian/"
  JOBS=$jobs bash scripts/debian.sh build "$arch"
  bash scripts/debian.sh try "$arch" "$native/sample_bbs" "$qemu"
}

if [ "$what" = package ]; then
  make_and_try_package
  exit 0
fi

echo "== $arch build"
# A quick build has no test programs.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=ON \
  -DKORVIDEN_NATIVE_TOOLS="$(realpath "$native")" >/dev/null
if [ "$what" = quick ] || [ "$what" = headers ]; then
  cmake --build "$build" -j "$jobs" --target korviden sample_bbs
  echo "== $arch: the headers compared with this machine's"
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" -R '^same_headers$'
  [ "$what" = headers ] && exit 0
  make_and_try_package
  exit 0
fi
cmake --build "$build" -j "$jobs"


echo "== $arch tests under $qemu"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
