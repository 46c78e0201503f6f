#!/usr/bin/env bash
# A binary package made from debian/ for another architecture, tried in a
# clean Debian root as the target would take it (run there as root, by
# scripts/debian.sh try): apt installs it, bringing the target's libraries,
# so its Depends name packages that exist for that architecture; its fields
# and files are a Debian package's; its program is an ELF of the target's
# word size and byte order; and, run under qemu-user, it answers --version
# with the package's version and writes the known headers of the demo BBS
# (samples/pellmore-headers), byte for byte.
# Usage: package.sh DEB SAMPLE_BBS QEMU
. "$(dirname "$0")/common.sh"
deb=$(realpath "$1")
sample_bbs=$(realpath "$2")
qemu=$3
[ "$(id -u)" = 0 ] || skip "installs the package: run as root in a root of its own"
export DEBIAN_FRONTEND=noninteractive

field() { dpkg-deb -f "$deb" "$1"; }
arch=$(field Architecture)
version=$(field Version)
if [ "$arch" != "$(dpkg --print-architecture)" ]; then
  dpkg --add-architecture "$arch"
fi
apt-get update -q >"$work/apt.log" 2>&1
apt-get install -y -q --no-install-recommends qemu-user "$deb" >>"$work/apt.log" 2>&1
check "apt installs the $arch package and what it depends on" \
  [ "$(dpkg-query -W -f='${Status} ${Version}' "korviden:$arch" 2>/dev/null)" = \
  "install ok installed $version" ]
[ $failed = 0 ] || tail -n 20 "$work/apt.log" >&2

check "package name" [ "$(field Package)" = korviden ]
check "maintainer is debian/control's" [ "$(field Maintainer)" = \
  "$(sed -n 's/^Maintainer: //p' "$root/debian/control")" ]
check "no cross-toolchain package among the dependencies ($(field Depends))" \
  grep -vq -e '-cross' -e ':' <<<"$(field Depends)"
check "C++ runtime among the dependencies" grep -q 'libstdc++6' <<<"$(field Depends)"
doc=/usr/share/doc/korviden
for path in /usr/bin/korviden /usr/share/man/man1/korviden.1.gz $doc/copyright \
  $doc/changelog.gz $doc/changelog.Debian.gz $doc/pellmore.cfg.example; do
  check "package holds $path" grep -qx -- "$path" <(dpkg -L "korviden:$arch")
done

# The program's word size and byte order: the architecture's.
bits=$(dpkg-architecture -a "$arch" -qDEB_HOST_ARCH_BITS 2>/dev/null)
endian=$(dpkg-architecture -a "$arch" -qDEB_HOST_ARCH_ENDIAN 2>/dev/null)
header=$(readelf -h /usr/bin/korviden)
check "program is ELF$bits" grep -q "Class: *ELF$bits" <<<"$header"
check "program is $endian endian" grep -q "Data: .*$endian endian" <<<"$header"

run() { "$qemu" /usr/bin/korviden "$@"; }
check "--version is the package's" cmp -s <(run --version) <(version_line "${version%-*}")
"$sample_bbs" "$root/samples/pellmore.bbs" "$work/bbs" >/dev/null
(cd "$work/bbs" && KORVIDEN_DRIVE_C="$work/bbs" run pellmore -q </dev/null >"$work/out" 2>"$work/err")
check "quiet run on the demo BBS exits 0" [ $? = 0 ]
check "quiet run writes nothing to stderr" [ ! -s "$work/err" ]
check "the headers written are the known ones" same_headers "$root/samples/pellmore-headers" "$work/bbs"

finish
