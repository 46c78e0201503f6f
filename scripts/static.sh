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
# dynamic build for this machine (build/, or NATIVE_DIR;
# scripts/architecture.sh) and
# builds it a second time elsewhere for the same archive bytes. Installs
# with apt-get what is missing. JOBS sets the number of parallel jobs
# (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/packages.sh
package_for_command dpkg-architecture dpkg-dev  # the architecture's triplet
install_missing_packages
. scripts/architecture.sh
processor=${1:-}
arch=$(architecture_of "$processor")
if [ -z "$processor" ] || [ -z "$arch" ] || ! [[ $processor =~ ^(x86_64|aarch64)$ ]]; then
  echo "usage: scripts/static.sh x86_64|aarch64" >&2
  exit 2
fi
architecture "$arch"
toolchain=()
if [ -n "$qemu" ]; then
  toolchain=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/debian-cross.cmake" -DKORVIDEN_ARCH="$arch")
elif [ "$(uname -m)" != "$processor" ]; then
  echo "scripts/static.sh $processor is built on an $processor machine" >&2
  exit 2
fi
build=${BUILD_DIR:-build-static-$processor}
jobs=${JOBS:-$(nproc)}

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
native=$(native_build)

echo "== static build for $processor"
cmake -S . -B "$build" "${toolchain[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF \
  -DKORVIDEN_STATIC=ON >/dev/null
cmake --build "$build" -j "$jobs" --target korviden
(cd "$build" && "${as_root[@]}" cpack -G TGZ -B "$PWD")
ls "$build"/korviden-*-linux-"$processor".tar.gz

echo "== the static download's test"
JOBS=$jobs tests/to_its_end.sh "$PWD/tests/install/static_download.sh" cmake cpack "$build" \
  "$processor" "$native/korviden" "$native/sample_bbs" $qemu
