#!/usr/bin/env bash
# Cross-builds KORVIDEN for another Debian architecture and runs its tests
# under qemu-user:
#   scripts/cross.sh ARCH            build-ARCH/, every test run emulated
#   scripts/cross.sh ARCH package    build-ARCH/, then its Debian package
#                                    (korviden_<version>_ARCH.deb in
#                                    build-ARCH/package) and the package test
#   scripts/cross.sh ARCH quick      build-ARCH/ with only the program and
#                                    sample_bbs: the headers compared with
#                                    this machine's, and the package test
# ARCH is a Debian architecture: arm64, armel, armhf, i386, mips64el,
# ppc64el, riscv64 or s390x. Installs with apt-get what is missing (the
# cross compiler, qemu-user, GoogleTest's sources, the package tools). A
# build for this machine (build-ARCH/native, or NATIVE_DIR, which several
# runs may share) is made too: the target's headers are compared with its
# headers. JOBS sets the number of parallel jobs (default: every core).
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
    echo "usage: scripts/cross.sh arm64|armel|armhf|i386|mips64el|ppc64el|riscv64|s390x [package|quick]" >&2
    exit 2
    ;;
esac
case $what in tests | package | quick) ;; *)
  echo "usage: scripts/cross.sh $arch [package|quick]" >&2
  exit 2
  ;;
esac
build=${BUILD_DIR:-build-$arch}
native=${NATIVE_DIR:-$build/native}
jobs=${JOBS:-$(nproc)}

. scripts/packages.sh
package_for_command cmake cmake
package_for_command g++ g++
package_for_command "$triplet-g++" "g++-$triplet"
package_for_command "$qemu" qemu-user
package_for_file /usr/src/googletest/CMakeLists.txt googletest
package_for_command dpkg-shlibdeps dpkg-dev
package_for_command file file
package_for_command python3 python3
package_for_command tmux tmux
install_missing_packages

echo "== build for this machine to compare with"
cmake -S . -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF >/dev/null
cmake --build "$native" -j "$jobs" --target korviden sample_bbs

echo "== $arch build"
# A quick build has no test programs, and cpack, which installs the build
# before it packs it, is kept from building them all first.
quick_only=OFF
[ "$what" = quick ] && quick_only=ON
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=ON \
  -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=$quick_only \
  -DKORVIDEN_NATIVE_TOOLS="$(realpath "$native")" >/dev/null
if [ "$what" = quick ]; then
  cmake --build "$build" -j "$jobs" --target korviden sample_bbs
  echo "== $arch: the headers compared with this machine's, and the package test"
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" \
    -R '^(same_headers|package)$'
  exit
fi
cmake --build "$build" -j "$jobs"

if [ "$what" = package ]; then
  echo "== $arch package"
  (cd "$build" && cpack -G DEB -B "$PWD/package")
  ls "$build"/package/*.deb
  ctest --test-dir "$build" --output-on-failure --no-tests=error -R '^package$'
else
  echo "== $arch tests under $qemu"
  ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"
fi
