#!/usr/bin/env bash
# `cpack -G DEB`: the package's name, fields and files, and its program,
# taken out of the package, runs on the demo BBS and writes the headers the
# build's program writes. Skipped when a tool that the package needs is
# missing: dpkg-deb, dpkg-shlibdeps (dpkg-dev) or file.
# Usage: package.sh CPACK BUILD_DIR KORVIDEN SAMPLE_BBS
. "$(dirname "$0")/common.sh"
cpack=$1
build=$2
korviden=$(realpath "$3")
sample_bbs=$(realpath "$4")
for tool in dpkg dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install dpkg-dev file)"
done

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# The package's architecture: the one a cross build's toolchain names, else
# this machine's.
architecture=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' \
  "$build/CPackConfig.cmake")
[ -n "$architecture" ] || architecture=$(dpkg --print-architecture)
"$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1
check "cpack -G DEB succeeds" [ $? = 0 ]
deb=$work/out/korviden_${version}_${architecture}.deb
check "package named korviden_${version}_${architecture}.deb" [ -f "$deb" ]
[ -f "$deb" ] || { cat "$work/cpack.log" >&2; finish; exit; }

field() { dpkg-deb -f "$deb" "$1"; }
check "package name" [ "$(field Package)" = korviden ]
check "package version is the project's" [ "$(field Version)" = "$version" ]
check "maintainer field" grep -q '^.* <.*@.*>$' <<<"$(field Maintainer)"
check "description" grep -q 'header file per' <<<"$(field Description)"
check "dependencies from the shared libraries" grep -q 'libc6' <<<"$(field Depends)"
check "C++ runtime among them" grep -q 'libstdc++6' <<<"$(field Depends)"

dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/korviden ./usr/share/man/man1/korviden.1 \
  ./usr/share/doc/korviden/README.md ./usr/share/doc/korviden/pellmore.cfg.example; do
  check "package holds $path" grep -qx -- "$path" "$work/contents"
done

check "architecture field is $architecture" [ "$(field Architecture)" = "$architecture" ]
check "no cross-toolchain package among the dependencies" \
  grep -vq -e '-cross' -e ':' <<<"$(field Depends)"

dpkg-deb -x "$deb" "$work/root"
packaged=$work/root/usr/bin/korviden
# The machine the packaged program is for: the one its architecture names.
case $architecture in
  amd64) machine='ELF 64-bit LSB .*x86-64' ;;
  arm64) machine='ELF 64-bit LSB .*ARM aarch64' ;;
  armhf) machine='ELF 32-bit LSB .*ARM, EABI5' ;;
  s390x) machine='ELF 64-bit MSB .*IBM S/390' ;;
  i386) machine='ELF 32-bit LSB .*Intel 80386' ;;
  *) machine='ELF' ;;
esac
check "packaged program is for $architecture ($machine)" \
  grep -Eq "$machine" <<<"$(file -b "$packaged")"
packaged=$(target_program "$packaged" packaged)
check "packaged --version is the build's" [ "$("$packaged" --version)" = "$("$korviden" --version)" ]
runs_like_the_build "$packaged" packaged

finish
