#!/usr/bin/env bash
# Makes the upstream tarball of the Debian source package from the commit
# checked out (HEAD), by `git archive`: DIR/korviden_<version>.orig.tar.xz
# (DIR: build-debian, or the first argument), holding korviden-<version>/
# with every file of the commit but debian/, which the source package
# carries apart. The same commit gives the same bytes: git archive takes
# every time from the commit, and xz runs on one thread. Changes not yet
# committed are not in it; the script says so when there are any.
# Prints the tarball's path.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build-debian}
version=$(sed -n 's/^project(korviden VERSION \([^ ]*\) .*/\1/p' CMakeLists.txt)
[ -n "$version" ] || { echo "error: no project version in CMakeLists.txt" >&2; exit 1; }
git rev-parse --verify -q HEAD >/dev/null ||
  { echo "error: not a git checkout with a commit: the tarball is made from one" >&2; exit 1; }
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
  echo "note: uncommitted changes are left out: the tarball is HEAD's ($(git rev-parse --short HEAD))" >&2
fi
mkdir -p "$out"
tarball=$out/korviden_$version.orig.tar.xz
git archive --format=tar --prefix="korviden-$version/" HEAD -- . ':(exclude)debian' |
  xz -6 -T1 -c >"$tarball.part"
mv "$tarball.part" "$tarball"
echo "$tarball"
