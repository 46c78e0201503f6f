#!/usr/bin/env bash
# Two builds of one commit, from copies of the source tree in different
# directories, built and packaged one after the other (so at different
# times), give byte-identical Debian packages, every time in them the
# commit's. Both are made under umask 022, as Debian's package builds are:
# cpack gives the members of the .deb the umask's modes. Skipped outside a
# git checkout (no commit to take the times from) and without the package's
# tools.
# Usage: reproducible.sh CMAKE CPACK BUILD_TYPE
. "$(dirname "$0")/common.sh"
cmake=$1
cpack=$2
build_type=$3
for tool in git dpkg-deb dpkg-shlibdeps file; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install git dpkg-dev file)"
done
git_dir=$(git -C "$root" rev-parse --absolute-git-dir 2>/dev/null) || skip "not a git checkout"
# The copies have no .git of their own: they read the commit from here.
export GIT_DIR=$git_dir
unset SOURCE_DATE_EPOCH
umask 022
export DEBFULLNAME="KORVIDEN package test" DEBEMAIL=package-test@example.org

package_from() {  # package_from SOURCE_COPY: builds and packages it in SOURCE_COPY/build
  mkdir -p "$1"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$1"
  "$cmake" -S "$1" -B "$1/build" -DCMAKE_BUILD_TYPE="$build_type" -DKORVIDEN_TESTS=OFF \
    >"$1.log" 2>&1 &&
    "$cmake" --build "$1/build" -j "${JOBS:-2}" --target korviden >>"$1.log" 2>&1 &&
    (cd "$1/build" && "$cpack" -G DEB) >>"$1.log" 2>&1
}
package_from "$work/first/korviden"
check "the first copy is packaged" [ $? = 0 ]
sleep 1  # a second apart at least, whatever the speed of the builds
package_from "$work/second/elsewhere/src"
check "the second copy is packaged" [ $? = 0 ]
first=$(ls "$work"/first/korviden/build/*.deb 2>/dev/null)
second=$(ls "$work"/second/elsewhere/src/build/*.deb 2>/dev/null)
[ -n "$first" ] && [ -n "$second" ] || { cat "$work"/first/korviden.log "$work"/second/elsewhere/src.log >&2; finish; exit; }

check "the two packages are byte-identical" cmp "$first" "$second"
if ! cmp -s "$first" "$second"; then
  diff <(dpkg-deb -c "$first") <(dpkg-deb -c "$second") >&2
fi
commit_date=$(date -u -d "@$(git log -1 --format=%ct)" '+%Y-%m-%d %H:%M')
check "every file's time is the commit's ($commit_date)" \
  [ -z "$(TZ=UTC dpkg-deb -c "$first" | awk -v d="$commit_date" '$4 " " $5 != d')" ]

finish
