#!/usr/bin/env bash
# The Debian package, made from debian/ by Debian's own tools, in a clean
# build root of a Debian release (made once with mmdebstrap,
# build-debian/SUITE.tar.gz, and reused for a day; remove it to have it made
# anew):
#   scripts/debian.sh source        the source package of the commit checked
#                                   out: build-debian/source/korviden_<v>.dsc
#                                   with its orig tarball (scripts/orig-tarball.sh)
#                                   and debian.tar.xz
#   scripts/debian.sh build         the binary package for this machine's
#                                   architecture, built by pbuilder from that
#                                   source in trixie's root with every test run
#                                   inside the build: build-debian/ARCH/
#                                   korviden_<v>_ARCH.deb and the build's log
#   scripts/debian.sh build ARCH... the packages of other architectures, each
#                                   cross-built in the root of its suite
#                                   (scripts/architectures.txt, or DEBIAN_SUITE)
#                                   by the commands HACKING.md gives for it
#                                   (the architecture added, its cross compiler
#                                   installed, the build's dependencies, then
#                                   dpkg-buildpackage -a ARCH -Pcross,nocheck):
#                                   one fresh copy of a suite's root builds every
#                                   architecture of that suite; the build's
#                                   korviden and sample_bbs are kept in
#                                   build-debian/ARCH/programs/
#   scripts/debian.sh try ARCH SAMPLE_BBS
#                                   that package installed by apt in a fresh copy
#                                   of the root of each release it is tried in
#                                   (scripts/architectures.txt), its program run
#                                   there under qemu-user on the demo BBS made by
#                                   SAMPLE_BBS (tests/install/package.sh)
#   scripts/debian.sh root SUITE    that suite's root, made if it is missing
# The build root is Debian's, so this machine keeps its own packages: it
# needs only git, xz-utils, dpkg-dev, mmdebstrap and pbuilder (installed
# with apt-get when missing), and root, or sudo, to make and enter the root.
# JOBS sets the build's parallel jobs (default: every core). DEBIAN_MIRROR
# names the mirror (default deb.debian.org); DEBIAN_SUITE the suite of a
# cross build's root, for a mirror that lacks some architecture's packages
# of its suite. The package of this machine's architecture, the one the
# gates check, is always trixie's.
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

. scripts/architecture.sh

# use_suite SUITE: that suite's root, $base.
use_suite() {
  suite=$1
  base=$out/$suite.tar.gz
}

# suite_for ARCH: the suite whose root builds ARCH's package.
suite_for() {
  if [ "$1" = "$native_arch" ]; then
    echo trixie
  elif [ -n "${DEBIAN_SUITE:-}" ]; then
    echo "$DEBIAN_SUITE"
  else
    architecture "$1" || { echo "error: $1 is not in scripts/architectures.txt" >&2; return 1; }
    echo "$suite"
  fi
}

# tried_in ARCH: the releases whose roots try ARCH's package.
tried_in() {
  if [ -n "${DEBIAN_SUITE:-}" ] && [ "$1" != "$native_arch" ]; then
    echo "$DEBIAN_SUITE"
  else
    architecture "$1" && echo "$tried"
  fi
}
use_suite trixie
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
# Made once for a commit: the stamp names it.
make_source() {
  local commit
  commit=$(git rev-parse HEAD)
  if [ -s "$dsc" ] && [ "$(cat "$out/source/commit" 2>/dev/null)" = "$commit" ]; then
    return 0
  fi
  echo "== source package korviden_$version"
  rm -rf "$out/source"
  mkdir -p "$out/source"
  local tarball tree=$out/source/korviden-$upstream
  tarball=$(bash scripts/orig-tarball.sh "$out/source")
  tar -xJf "$tarball" -C "$out/source"
  git archive HEAD debian | tar -x -C "$tree"
  (cd "$out/source" && dpkg-source -b "korviden-$upstream")
  rm -rf "$tree"
  echo "$commit" >"$out/source/commit"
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

# build_package: the binary package for this machine's architecture, with
# every test run in the build, in build-debian/ARCH/, its log in
# build-debian/ARCH/build.log.
build_package() {
  local arch=$native_arch result=$out/$native_arch
  use_suite trixie
  rm -rf "$result"
  mkdir -p "$result"
  echo "== $arch package, every test run in the build"
  DEB_BUILD_OPTIONS="parallel=$jobs" pbuilder_run "$result" build \
    --logfile "$result/build.log" "$dsc"
  ls "$result"/korviden_"${version}"_"$arch".deb
}

# cross_build ARCH...: the packages of other architectures, those of one
# suite together in one fresh copy of its root (cross_in_root), each in
# build-debian/ARCH/ with its log, build.log. The suites' roots build side
# by side; each suite's report is printed whole, in the suites' order.
cross_build() {
  local arch wanted suites=() wanted_suites pids=() status=0 i=0
  for arch; do
    dpkg-architecture -a "$arch" -qDEB_HOST_ARCH >/dev/null 2>&1 ||
      { echo "error: $arch is not an architecture dpkg-architecture knows" >&2; return 1; }
    suites+=("$(suite_for "$arch"):$arch")
  done
  wanted_suites=$(printf '%s\n' "${suites[@]}" | cut -d: -f1 | sort -u)
  for wanted in $wanted_suites; do
    cross_build_in "$wanted" $(printf '%s\n' "${suites[@]}" | sed -n "s/^$wanted://p") \
      >"$out/cross-$wanted.report" 2>&1 &
    pids+=($!)
  done
  for wanted in $wanted_suites; do
    wait "${pids[$i]}" || status=1
    cat "$out/cross-$wanted.report"
    i=$((i + 1))
  done
  return $status
}

# cross_build_in SUITE ARCH...: those architectures' packages in one fresh
# copy of SUITE's root.
cross_build_in() {
  local arch
  use_suite "$1"
  shift
  make_root
  for arch; do
    rm -rf "${out:?}/$arch"
    mkdir -p "$out/$arch"
  done
  echo "== cross-built in $suite's root: $*"
  execute_cache=$suite-cross pbuilder_execute bash "$PWD/scripts/debian.sh" --cross-in-root "$out" "$jobs" "$version" \
    "$@" >"$out/cross-$suite.log" 2>&1 || { tail -n 60 "$out/cross-$suite.log"; return 1; }
  grep '^== ' "$out/cross-$suite.log"
  for arch; do
    ls "$out/$arch/korviden_${version}_$arch.deb"
  done
}

# HACKING.md's cross-build block, for ARCH: the indented lines of the block
# that builds the armhf package, armhf read as ARCH.
cross_block_doc=HACKING.md
cross_block() {
  awk '/^    / {block = block $0 "\n"; next}
       block ~ /dpkg-buildpackage -a armhf/ {exit}
       {block = ""}
       END {if (block ~ /dpkg-buildpackage -a armhf/) printf "%s", block}' "$cross_block_doc" |
    sed 's/^    //; s/armhf/'"$1"'/g'
}

# cross_in_root BUILD_DEBIAN JOBS VERSION ARCH...: run as root in a fresh
# copy of a suite's root. Each architecture's package is built from the
# source package by HACKING.md's block, run as written (for armhf) or
# for that architecture. Its lines up to dpkg-buildpackage
# (the architecture, its cross compiler, the build's dependencies) run one
# architecture after another, the first in the root as mmdebstrap made it,
# as on a fresh Debian, the others once the cross compilers of them all are
# installed at once; then every dpkg-buildpackage at once, each in its own
# tree.
# install_cross_compilers ARCH...: what the blocks of these architectures
# install, in one apt transaction: their blocks then find it there.
install_cross_compilers() {
  local arch packages=()
  for arch; do
    dpkg --add-architecture "$arch"
    packages+=($(cross_block "$arch" | grep 'apt-get install' | grep -o "[^ ']*$arch[^ ']*"))
  done
  echo "== the cross compilers of $*: ${packages[*]}"
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${packages[@]}"
}

cross_in_root() {
  out=$1 jobs=$2 version=$3
  shift 3
  local arch tree block pids=() status=0 i=0
  export DEBIAN_FRONTEND=noninteractive
  # HACKING.md's armhf block runs first, where there is one.
  local order
  order=$(printf '%s\n' "$@" | awk '$0 == "armhf" {print; next} {rest = rest $0 "\n"} END {printf "%s", rest}')
  for arch in $order; do
    tree=/build/$arch/korviden-${version%-*}
    rm -rf "/build/$arch"
    mkdir -p "/build/$arch"
    dpkg-source -x "$out/source/korviden_$version.dsc" "$tree" >/dev/null
    block=$(cross_block "$arch")
    grep -q dpkg-buildpackage <<<"$block" ||
      { echo "error: no cross-build block for armhf in $cross_block_doc" >&2; return 1; }
    echo "== $arch: HACKING.md's block, in $tree"
    printf '%s\n' "$block"
    { echo 'set -e'; grep -v dpkg-buildpackage <<<"$block"; } >"/build/$arch/prepare.sh"
    # dpkg-buildpackage with the build's parallel jobs.
    { echo 'set -e'; grep dpkg-buildpackage <<<"$block" | sed "s/dpkg-buildpackage /&-j$jobs /"; } \
      >"/build/$arch/build.sh"
    # apt asks before it installs: the answer is yes.
    (cd "$tree" && { yes || true; } | bash "/build/$arch/prepare.sh") >"$out/$arch/build.log" 2>&1 ||
      { tail -n 60 "$out/$arch/build.log"; return 1; }
    if [ "$arch" = "$(head -n 1 <<<"$order")" ] && [ "$(wc -l <<<"$order")" -gt 1 ]; then
      # One log per suite: the suites' roots build side by side.
      local log
      log=$out/cross-compilers-$(. /etc/os-release && echo "$VERSION_CODENAME").log
      install_cross_compilers $(tail -n +2 <<<"$order") >"$log" 2>&1 || { tail -n 60 "$log"; return 1; }
    fi
  done
  for arch in $order; do
    (cd "/build/$arch/korviden-${version%-*}" && bash "/build/$arch/build.sh") >>"$out/$arch/build.log" 2>&1 &
    pids+=($!)
  done
  for arch in $order; do
    if wait "${pids[$i]}"; then
      cp "/build/$arch"/*.deb "/build/$arch"/*.changes "/build/$arch"/*.buildinfo "$out/$arch/"
      # The build's own programs, for scripts/cross.sh ARCH package-headers.
      mkdir -p "$out/$arch/programs"
      cp "/build/$arch/korviden-${version%-*}"/obj-*/korviden \
        "/build/$arch/korviden-${version%-*}"/obj-*/sample_bbs "$out/$arch/programs/"
      echo "== $arch: built"
    else
      echo "== $arch: the build failed; the end of its log:"
      tail -n 60 "$out/$arch/build.log"
      status=1
    fi
    i=$((i + 1))
  done
  return $status
}

# pbuilder_execute COMMAND ARGUMENT...: COMMAND, a file under this tree, run
# as root in a fresh copy of the build root, with the network and this tree
# at its own path.
# Several may run at once: each has its own apt cache, named by
# execute_cache (default: the suite's).
pbuilder_execute() {
  local cache=$out/pbuilder/aptcache/${execute_cache:-$suite} start
  mkdir -p "$out/pbuilder/build" "$cache"
  if [ ! -s "$out/pbuilder/execute.rc" ]; then
    echo 'USENETWORK=yes' >"$out/pbuilder/execute.rc.$$"
    mv "$out/pbuilder/execute.rc.$$" "$out/pbuilder/execute.rc"
  fi
  # pbuilder runs a copy of the script it is given: this one starts COMMAND.
  start=$(mktemp "$out/pbuilder/start.XXXXXX")
  printf '#!/bin/sh\nexec "$@"\n' >"$start"
  "${as_root[@]}" pbuilder execute --configfile "$out/pbuilder/execute.rc" --basetgz "$base" \
    --buildplace "$out/pbuilder/build" --aptcache "$cache" \
    --bindmounts "$PWD" -- "$start" "$@" || { rm -f "$start"; return 1; }
  rm -f "$start"
}

# try_package ARCH SAMPLE_BBS: the ARCH package installed in a fresh copy of
# the root of each release it is tried in, and its program run there under
# qemu-user (tests/install/package.sh), with SAMPLE_BBS, a build of this
# machine's. Each release's output is in build-debian/ARCH/try-SUITE.log.
try_package() {
  local arch=$1 sample_bbs tried_suites try_suite log status=0
  sample_bbs=$(realpath "$2")
  architecture "$arch"
  tried_suites=$(tried_in "$arch")
  for try_suite in $tried_suites; do
    use_suite "$try_suite"
    make_root
    log=$out/$arch/try-$suite.log
    echo "== $arch package installed in $suite's root and run under $qemu"
    if execute_cache=$suite-$arch pbuilder_execute "$PWD/tests/install/package.sh" "$out/$arch/korviden_${version}_$arch.deb" \
      "$sample_bbs" "$qemu" >"$log" 2>&1; then
      grep -E '^(FAILED|SKIP)|^[0-9]+ passed, [0-9]+ failed$' "$log"
    else
      cat "$log"
      status=1
    fi
  done
  return $status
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
      make_source
      if [ $# -le 1 ] || { [ $# = 2 ] && [ "$2" = "$native_arch" ]; }; then
        make_root
        build_package
      else
        cross_build "${@:2}"
      fi
      ;;
    try)
      need_packages
      try_package "${2:?ARCH}" "${3:?SAMPLE_BBS}"
      ;;
    root)
      need_packages
      use_suite "${2:?SUITE}"
      make_root
      ;;
    --cross-in-root)
      cross_in_root "${@:2}"
      ;;
    *)
      echo "usage: scripts/debian.sh source | build [ARCH...] | try ARCH SAMPLE_BBS | root SUITE" >&2
      exit 2
      ;;
  esac
fi
