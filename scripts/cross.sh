#!/usr/bin/env bash
# Cross-builds KORVIDEN for another Debian architecture and runs its tests
# under qemu-user:
#   scripts/cross.sh ARCH            build-ARCH/, every test run emulated
#   scripts/cross.sh ARCH package    build-ARCH/, then its Debian package
#                                    (korviden_<version>_ARCH.deb in
#                                    build-ARCH/package) and the package test
# ARCH is arm64, armhf or s390x. Installs with apt-get what is missing (the
# cross compiler, qemu-user, GoogleTest's sources, the package tools). A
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

packages=()
command -v cmake >/dev/null || packages+=(cmake)
command -v g++ >/dev/null || packages+=(g++)
command -v "$triplet-g++" >/dev/null || packages+=("g++-$triplet")
command -v "$qemu" >/dev/null || packages+=(qemu-user)
[ -e /usr/src/googletest/CMakeLists.txt ] || packages+=(googletest)
command -v dpkg-shlibdeps >/dev/null || packages+=(dpkg-dev)
command -v file >/dev/null || packages+=(file)
command -v python3 >/dev/null || packages+=(python3)
command -v tmux >/dev/null || packages+=(tmux)
if [ ${#packages[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 update -q
  "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=900 install -y -q "${packages[@]}"
fi

echo "== build for this machine to compare with"
cmake -S . -B "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF >/dev/null
cmake --build "$build/native" -j "$jobs" --target korviden sample_bbs

echo "== $arch build"
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="cmake/$triplet.cmake" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=ON \
  -DKORVIDEN_NATIVE_TOOLS="$PWD/$build/native" >/dev/null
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
