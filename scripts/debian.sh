#!/usr/bin/env bash
# The Debian package, made from debian/ by Debian's own tools, in a clean
# build root of Debian trixie, or of bookworm for the architectures trixie
# has not (made once with mmdebstrap, build-debian/SUITE.tar.gz, and reused
# for a day; remove it to have it made anew):
#   scripts/debian.sh source        the source package of the commit checked
#                                   out: build-debian/source/korviden_<v>.dsc
#                                   with its orig tarball (scripts/orig-tarball.sh)
#                                   and debian.tar.xz
#   scripts/debian.sh build [ARCH]  the binary package, built by pbuilder from
#                                   that source: for this machine's architecture
#                                   with every test run inside the build, or for
#                                   ARCH by its cross compiler, which pbuilder
#                                   installs in the root (dpkg-buildpackage -a
#                                   ARCH -Pnocheck): build-debian/ARCH/
#                                   korviden_<v>_ARCH.deb and the build's log
#   scripts/debian.sh try ARCH SAMPLE_BBS QEMU
#                                   that package installed by apt in a fresh copy
#                                   of the root, its program run there under the
#                                   emulator QEMU (qemu-user) on the demo BBS made
#                                   by SAMPLE_BBS (tests/install/package.sh)
# The build root is Debian's, so this machine keeps its own packages: it
# needs only git, xz-utils, dpkg-dev, mmdebstrap and pbuilder (installed
# with apt-get when missing), and root, or sudo, to make and enter the
# root. JOBS sets the build's parallel jobs (default: every core).
# DEBIAN_MIRROR names the mirror (default deb.debian.org); DEBIAN_SUITE
# the suite of a cross build's root (default: trixie, or bookworm for
# mips64el), for a mirror that lacks some architecture's packages of
# trixie. The package of this machine's architecture, the one the gates
# check, is always trixie's.
# Sourced by scripts/debian-gates.sh for what they share.
set -euo pipefail
cd "$(dirname "$0")/.."

out=$PWD/build-debian
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
jobs=${JOBS:-$(nproc)}
version=$(dpkg-parsechangelog -S Version 2>/dev/null || true)
upstream=${version%-*}
dsc=$out/source/korviden_$version.dsc
native_arch=$(dpkg --print-architecture)

# use_suite_for ARCH: the suite whose root builds and tries ARCH's package,
# and that root's tarball.
use_suite_for() {
  if [ "${1:-$native_arch}" = "$native_arch" ]; then
    suite=trixie
  elif [ -n "${DEBIAN_SUITE:-}" ]; then
    suite=$DEBIAN_SUITE
  else
    case $1 in
      mips64el) suite=bookworm ;;  # the last release that has it
      *) suite=trixie ;;
    esac
  fi
  base=$out/$suite.tar.gz
}
use_suite_for "$native_arch"
# mmdebstrap and pbuilder make and enter the root as root: through sudo for
# anyone else.
as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo --preserve-env=DEB_BUILD_OPTIONS,DEB_BUILD_PROFILES)

need_packages() {
  . scripts/packages.sh
  package_for_command git git
  package_for_command xz xz-utils
  package_for_command dpkg-source dpkg-dev
  package_for_command mmdebstrap mmdebstrap
  package_for_command pbuilder pbuilder
  install_missing_packages
  version=$(dpkg-parsechangelog -S Version)
  upstream=${version%-*}
  dsc=$out/source/korviden_$version.dsc
}

# The source package of HEAD: the orig tarball from git archive, debian/ from
# the same commit, and dpkg-source's .dsc and debian.tar.xz.
make_source() {
  echo "== source package korviden_$version"
  rm -rf "$out/source"
  mkdir -p "$out/source"
  local tarball tree=$out/source/korviden-$upstream
  tarball=$(bash scripts/orig-tarball.sh "$out/source")
  tar -xJf "$tarball" -C "$out/source"
  git archive HEAD debian | tar -x -C "$tree"
  (cd "$out/source" && dpkg-source -b "korviden-$upstream")
  rm -rf "$tree"
}

# The clean build root: Debian's buildd variant (build-essential and apt).
make_root() {
  # A day old, its package lists name versions the mirror may no longer hold.
  [ -s "$base" ] && [ -z "$(find "$base" -mmin +1440)" ] && return 0
  echo "== clean $suite build root ($base)"
  mkdir -p "$out"
  # Its package lists are kept: pbuilder installs the build dependencies
  # without updating them.
  "${as_root[@]}" mmdebstrap --variant=buildd --skip=cleanup/apt/lists "$suite" "$out/$suite.part.tar.gz" "$mirror"
  mv "$out/$suite.part.tar.gz" "$base"
}

# pbuilder_run RESULT_DIR ARGUMENT...: pbuilder on the build root, everything
# it keeps under build-debian/.
pbuilder_run() {
  local result=$1
  shift
  mkdir -p "$result" "$out/pbuilder/build" "$out/pbuilder/aptcache/$suite"
  # Dependencies resolved by apt (pbuilder's default, aptitude, is not in
  # the root).
  echo 'PBUILDERSATISFYDEPENDSCMD=/usr/lib/pbuilder/pbuilder-satisfydepends-apt' \
    >"$out/pbuilder/pbuilderrc"
  "${as_root[@]}" pbuilder "$1" --configfile "$out/pbuilder/pbuilderrc" --basetgz "$base" \
    --buildplace "$out/pbuilder/build" \
    --aptcache "$out/pbuilder/aptcache/$suite" --mirror "$mirror" --distribution "$suite" \
    --buildresult "$result" "${@:2}"
}

# build_package [ARCH]: the binary package for ARCH (default: this
# machine's) in build-debian/ARCH/, its log in build-debian/ARCH/build.log.
build_package() {
  local arch=${1:-$native_arch}
  local result=$out/$arch
  dpkg-architecture -a "$arch" -qDEB_HOST_ARCH >/dev/null 2>&1 ||
    { echo "error: $arch is not an architecture dpkg-architecture knows" >&2; return 1; }
  rm -rf "$result"
  mkdir -p "$result"
  if [ "$arch" = "$native_arch" ]; then
    echo "== $arch package, every test run in the build"
    DEB_BUILD_OPTIONS="parallel=$jobs" pbuilder_run "$result" build \
      --logfile "$result/build.log" "$dsc"
  else
    echo "== $arch package, cross-built (tests left out)"
    DEB_BUILD_OPTIONS="nocheck parallel=$jobs" pbuilder_run "$result" build \
      --host-arch "$arch" --profiles nocheck --logfile "$result/build.log" "$dsc"
  fi
  ls "$result"/korviden_"${version}"_"$arch".deb
}

# pbuilder_execute COMMAND ARGUMENT...: COMMAND, a file under this tree, run
# as root in a fresh copy of the build root, with the network and this tree
# at its own path.
pbuilder_execute() {
  mkdir -p "$out/pbuilder/build" "$out/pbuilder/aptcache/$suite"
  echo 'USENETWORK=yes' >"$out/pbuilder/execute.rc"
  # pbuilder runs a copy of the script it is given: this one starts COMMAND.
  printf '#!/bin/sh\nexec "$@"\n' >"$out/pbuilder/start"
  "${as_root[@]}" pbuilder execute --configfile "$out/pbuilder/execute.rc" --basetgz "$base" \
    --buildplace "$out/pbuilder/build" --aptcache "$out/pbuilder/aptcache/$suite" \
    --bindmounts "$PWD" -- "$out/pbuilder/start" "$@"
}

# try_package ARCH SAMPLE_BBS QEMU: the ARCH package installed in a fresh
# copy of the build root and its program run there under QEMU
# (tests/install/package.sh), with SAMPLE_BBS, a build of this machine's.
try_package() {
  echo "== $1 package installed and run under $3"
  pbuilder_execute "$PWD/tests/install/package.sh" "$out/$1/korviden_${version}_$1.deb" \
    "$(realpath "$2")" "$3" >"$out/$1/try.log" 2>&1 || { cat "$out/$1/try.log"; return 1; }
  grep -E '^(FAILED|SKIP)|^[0-9]+ passed, [0-9]+ failed$' "$out/$1/try.log"
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  what=${1:-}
  case $what in
    source)
      need_packages
      make_source
      ;;
    build)
      need_packages
      use_suite_for "${2:-}"
      make_source
      make_root
      build_package "${2:-}"
      ;;
    try)
      need_packages
      use_suite_for "${2:?ARCH}"
      try_package "${2:?ARCH}" "${3:?SAMPLE_BBS}" "${4:?QEMU}"
      ;;
    *)
      echo "usage: scripts/debian.sh source | build [ARCH] | try ARCH SAMPLE_BBS QEMU" >&2
      exit 2
      ;;
  esac
fi
