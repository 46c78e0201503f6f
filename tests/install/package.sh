#!/usr/bin/env bash
# `cpack -G DEB`: the package's name, fields and files, what a Debian package
# must hold (the Debian changelog, the copyright file, the manual page
# compressed, the program stripped and hardened), lintian's verdict (when
# lintian is installed), the maintainer taken from DEBFULLNAME and DEBEMAIL
# or the cache variable and never made up, and its program, taken out of
# the package, runs on the demo BBS and writes the headers the build's
# program writes. Skipped when a tool that the package needs is missing:
# dpkg-deb, dpkg-shlibdeps (dpkg-dev) or file.
# Usage: package.sh CPACK BUILD_DIR KORVIDEN SAMPLE_BBS
. "$(dirname "$0")/common.sh"
cpack=$1
build=$2
korviden=$(realpath "$3")
sample_bbs=$(realpath "$4")
for tool in dpkg dpkg-deb dpkg-shlibdeps dpkg-parsechangelog file readelf; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install dpkg-dev file)"
done
# The maintainer of the packages made here: a test value, never one that
# reaches anybody.
export DEBFULLNAME="KORVIDEN package test" DEBEMAIL=package-test@example.org
maintainer="$DEBFULLNAME <$DEBEMAIL>"

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$build/CPackConfig.cmake")
# The package's architecture: the one a cross build's toolchain names, else
# this machine's.
architecture=$(sed -n 's/^set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE "\(.*\)")$/\1/p' \
  "$build/CPackConfig.cmake")
[ -n "$architecture" ] || architecture=$(dpkg --print-architecture)
make_package() {  # make_package OUT [CPACK OPTION...]: cpack's output in OUT.log
  local out=$1
  shift
  "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$out" "$@" >"$out.log" 2>&1
}
(umask 077 && make_package "$work/out")  # the package's modes are not the umask's
check "cpack -G DEB succeeds" [ $? = 0 ]
deb=$work/out/korviden_${version}_${architecture}.deb
check "package named korviden_${version}_${architecture}.deb" [ -f "$deb" ]
[ -f "$deb" ] || { cat "$work/out.log" >&2; finish; exit; }

lacks() { ! grep -q "$@"; }  # lacks GREP-ARGUMENTS...: no line matches
field() { dpkg-deb -f "$deb" "$1"; }
check "package name" [ "$(field Package)" = korviden ]
check "package version is the project's" [ "$(field Version)" = "$version" ]
check "maintainer from DEBFULLNAME and DEBEMAIL" [ "$(field Maintainer)" = "$maintainer" ]
check "description" grep -q 'header file per' <<<"$(field Description)"
check "dependencies from the shared libraries" grep -q 'libc6' <<<"$(field Depends)"
check "C++ runtime among them" grep -q 'libstdc++6' <<<"$(field Depends)"

doc=./usr/share/doc/korviden
dpkg-deb -c "$deb" | awk '{print $NF}' >"$work/contents"
for path in ./usr/bin/korviden ./usr/share/man/man1/korviden.1.gz $doc/README.md \
  $doc/pellmore.cfg.example $doc/changelog.gz $doc/copyright ./usr/share/lintian/overrides/korviden; do
  check "package holds $path" grep -qx -- "$path" "$work/contents"
done
# The copyright file and changelog.gz stand for these.
for path in ./usr/share/man/man1/korviden.1 $doc/LICENSE $doc/CHANGELOG.md; do
  check "package leaves out $path" lacks -x -- "$path" "$work/contents"
done
check "every file and directory is root's" [ -z "$(dpkg-deb -c "$deb" | awk '$2 != "root/root"')" ]
check "directories 755, the program 755, other files 644" [ -z "$(dpkg-deb -c "$deb" | awk '
  !(/^d/ && $1 == "drwxr-xr-x" || $NF == "./usr/bin/korviden" && $1 == "-rwxr-xr-x" ||
    /^-/ && $NF != "./usr/bin/korviden" && $1 == "-rw-r--r--")')" ]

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

# gzip -9n writes the same bytes for the same text: no name, no time.
check "manual page is doc/korviden.1, gzip -9n" \
  cmp -s "$work/root/usr/share/man/man1/korviden.1.gz" <(gzip -9n <"$root/doc/korviden.1")
changelog=$work/root/$doc/changelog.gz
zcat "$changelog" >"$work/changelog"
check "changelog.gz is compressed with gzip -9n" cmp -s "$changelog" <(gzip -9n <"$work/changelog")
check "Debian changelog's top entry is the package's version" \
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" = "$version" ]
check "Debian changelog's top entry names the maintainer" \
  [ "$(dpkg-parsechangelog -l "$work/changelog" -S Maintainer)" = "$maintainer" ]
check "Debian changelog's top entry has the date of CHANGELOG.md's" \
  [ "$(date -u -d "$(dpkg-parsechangelog -l "$work/changelog" -S Date)" +%F)" = \
  "$(sed -n 's/^## [^ ]* (\(.*\))$/\1/p' "$root/CHANGELOG.md" | head -1)" ]
check "Debian changelog has an entry per version of CHANGELOG.md" [ \
  "$(dpkg-parsechangelog -l "$work/changelog" --all -S Version | tr '\n' ' ')" = \
  "$(sed -n 's/^## \([^ ]*\) .*/\1/p' "$root/CHANGELOG.md" | tr '\n' ' ')" ]
copyright=$work/root/$doc/copyright
check "copyright file is machine-readable" \
  grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' "$copyright"
check "copyright file names the holder and the licence" \
  grep -qx 'Copyright: 2026 KORVIDEN developers' "$copyright"
check "copyright file's licence text is LICENSE's" cmp -s \
  <(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed -e 's/^ //' -e 's/^\.$//') \
  <(sed -n '/^Permission/,$p' "$root/LICENSE")

sections=$(readelf -SW "$packaged")
check "packaged program is stripped" lacks '\.symtab\|\.debug' <<<"$sections"
check "packaged program has no .comment section" lacks '\.comment' <<<"$sections"
dynamic=$(readelf -dW "$packaged")
check "packaged program is position-independent" grep -q 'Flags:.*PIE' <<<"$dynamic"
check "packaged program binds now" grep -q 'BIND_NOW' <<<"$dynamic"
check "packaged program has read-only relocations" grep -q 'GNU_RELRO' <<<"$(readelf -lW "$packaged")"
check "packaged program protects its stack" grep -q '__stack_chk_fail' <<<"$(readelf --dyn-syms -W "$packaged")"

packaged=$(target_program "$packaged" packaged)
check "packaged --version is the build's" [ "$("$packaged" --version)" = "$("$korviden" --version)" ]
runs_like_the_build "$packaged" packaged

# The maintainer: the cache variable when the environment names nobody, and
# no package at all when neither does.
unset DEBFULLNAME DEBEMAIL
make_package "$work/cached" -D "CPACK_KORVIDEN_DEB_MAINTAINER=Cache Test <cache-test@example.org>"
check "maintainer from KORVIDEN_DEB_MAINTAINER" [ "$(dpkg-deb -f "$work/cached"/*.deb Maintainer)" = \
  "Cache Test <cache-test@example.org>" ]
make_package "$work/nobody" -D CPACK_KORVIDEN_DEB_MAINTAINER=
check "without a maintainer cpack fails" [ $? != 0 ]
check "without a maintainer no package is made" [ -z "$(ls "$work/nobody"/*.deb 2>/dev/null)" ]
check "without a maintainer cpack says what to set" grep -q 'set DEBFULLNAME and DEBEMAIL' "$work/nobody.log"
DEBEMAIL=package-test@example.org make_package "$work/nameless" -D CPACK_KORVIDEN_DEB_MAINTAINER=
check "DEBEMAIL without DEBFULLNAME is refused" grep -q 'DEBFULLNAME is not' "$work/nameless.log"

# lintian: no error, no warning and no information that is not overridden
# with its reason (packaging/debian/lintian-overrides).
if command -v lintian >/dev/null; then
  lintian --info --fail-on error,warning,info "$deb" >"$work/lintian" 2>"$work/lintian.err"
  check "lintian passes the package" [ $? = 0 ]
  check "lintian reports nothing" [ ! -s "$work/lintian" ]
  cat "$work/lintian" >&2
else
  echo "note: lintian is missing, so its check is left out (Debian: apt-get install lintian)"
fi

finish
