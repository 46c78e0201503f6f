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
#   scripts/cross.sh ARCH package-headers
#                                    the headers of the package build's own
#                                    korviden and sample_bbs (build-debian/
#                                    ARCH/programs/, left by "package")
#                                    compared with this machine's, under
#                                    qemu-user with the cross toolchain's
#                                    libraries (a package of this machine's
#                                    release, bookworm)
# ARCH is a Debian architecture of scripts/architectures.txt: arm64, armel,
# armhf, i386, mips64el, ppc64el, riscv64 or s390x. Installs with apt-get
# what is missing (the cross compiler, qemu-user, GoogleTest's sources). The
# target's runs are compared with those of a build for this machine
# (build/, or NATIVE_DIR; scripts/architecture.sh). JOBS sets the number of
# parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
package_for_command dpkg-architecture dpkg-dev  # the architecture's triplet
install_missing_packages
. scripts/architecture.sh
usage="usage: scripts/cross.sh $(architectures | grep -vx "$(dpkg --print-architecture)" | paste -sd '|') [package|quick|headers|package-headers]"
if [ -z "${1:-}" ] || ! architecture "$1" || [ -z "$qemu" ]; then
  echo "$usage" >&2
  exit 2
fi
what=${2:-tests}
case $what in tests | package | quick | headers | package-headers) ;; *)
  echo "$usage" >&2
  exit 2
  ;;
esac
build=${BUILD_DIR:-build-$arch}
jobs=${JOBS:-$(nproc)}

package_for_command cmake cmake
package_for_command g++ g++
package_for_file /usr/include/nlohmann/json.hpp nlohmann-json3-dev  # for every target
package_for_command "$triplet-g++" "g++-$triplet"
package_for_command "$qemu" qemu-user
package_for_file /usr/src/googletest/CMakeLists.txt googletest
install_missing_packages

echo "== build for this machine to compare with"
native=$(native_build)

# The Debian package, made from debian/ in the clean build root of the
# architecture's suite (scripts/architectures.txt, or DEBIAN_SUITE), by the
# cross compiler installed there (scripts/debian.sh), then installed in a
# fresh root of each release it is tried in and run under qemu-user on the
# demo BBS.
make_and_try_package() {
  echo "== $arch package from debian/"
  JOBS=$jobs bash scripts/debian.sh build "$arch"
  bash scripts/debian.sh try "$arch" "$native/sample_bbs"
}

if [ "$what" = package ]; then
  make_and_try_package
  exit 0
fi

if [ "$what" = package-headers ]; then
  programs=build-debian/$arch/programs
  [ -x "$programs/korviden" ] && [ -x "$programs/sample_bbs" ] ||
    { echo "error: no package build's programs in $programs: run scripts/cross.sh $arch package" >&2; exit 1; }
  emulated=$build/package-emulated
  mkdir -p "$emulated"
  for program in korviden sample_bbs; do
    printf '#!/bin/sh\nexec %s /usr/%s/%s --library-path /usr/%s/lib %s "$@"\n' "$(command -v "$qemu")" \
      "$triplet" "$loader" "$triplet" "$(realpath "$programs/$program")" >"$emulated/$program"
    chmod +x "$emulated/$program"
  done
  echo "== $arch: the package build's headers compared with this machine's"
  tests/to_its_end.sh "$PWD/tests/cross/same_headers.sh" "$emulated/korviden" "$emulated/sample_bbs" \
    "$native/korviden" "$native/sample_bbs"
  exit
fi

echo "== $arch build"
# A quick build has no test programs. The build is there for its test run
# alone: a lean one.
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/debian-cross.cmake -DKORVIDEN_ARCH="$arch" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=ON -DKORVIDEN_LEAN_BUILD=ON \
  -DKORVIDEN_NATIVE_TOOLS="$native" >/dev/null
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
status=0
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" \
  --output-junit "$(realpath "$build")/ctest.xml" || status=$?
bash scripts/skipped.sh "$build/ctest.xml"
exit $status
