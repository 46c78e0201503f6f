#!/usr/bin/env bash
# Two Windows builds of one commit, from copies of the source tree in
# different directories, built and zipped one after the other (so at
# different times), give byte-identical zips and the same SHA256SUMS beside
# them; the program's time stamp and every entry's time are the commit's.
# Skipped outside a git checkout (no commit to take the times from) and
# without zip.
# Usage: reproducible_zip.sh CMAKE CPACK BUILD_TYPE OBJDUMP
. "$(dirname "$0")/common.sh"
cmake=$1
cpack=$2
build_type=$3
objdump=$4
for tool in git zip unzip zipinfo; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install git zip unzip)"
done
git_dir=$(git -C "$root" rev-parse --absolute-git-dir 2>/dev/null) || skip "not a git checkout"
# The copies have no .git of their own: they read the commit from here.
export GIT_DIR=$git_dir
unset SOURCE_DATE_EPOCH

zip_from() {  # zip_from SOURCE_COPY: builds the Windows program and zips it in SOURCE_COPY/build
  mkdir -p "$1"
  (cd "$root" && git ls-files -z --cached --others --exclude-standard |
    xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$1"
  "$cmake" -S "$1" -B "$1/build" -DCMAKE_TOOLCHAIN_FILE="$1/cmake/mingw-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE="$build_type" -DKORVIDEN_TESTS=OFF >"$1.log" 2>&1 &&
    "$cmake" --build "$1/build" -j "${JOBS:-2}" --target korviden zip_texts >>"$1.log" 2>&1 &&
    (cd "$1/build" && umask "$2" && "$cpack") >>"$1.log" 2>&1
}
# Under two umasks: the entries' modes are the zip's own.
zip_from "$work/first/korviden" 022
check "the first copy is zipped" [ $? = 0 ]
sleep 1  # a second apart at least, whatever the speed of the builds
zip_from "$work/second/elsewhere/src" 077
check "the second copy is zipped" [ $? = 0 ]
first=$(ls "$work"/first/korviden/build/*.zip 2>/dev/null)
second=$(ls "$work"/second/elsewhere/src/build/*.zip 2>/dev/null)
[ -n "$first" ] && [ -n "$second" ] || { cat "$work"/first/korviden.log "$work"/second/elsewhere/src.log >&2; finish; exit; }

check "the two zips are byte-identical" cmp "$first" "$second"
if ! cmp -s "$first" "$second"; then
  diff <(zipinfo -v "$first") <(zipinfo -v "$second") | head -20 >&2
fi
sums=$(dirname "$first")/SHA256SUMS
check "SHA256SUMS beside the zip is its checksum" \
  [ "$(cat "$sums" 2>&1)" = "$(cd "$(dirname "$first")" && sha256sum "$(basename "$first")")" ]
check "the two SHA256SUMS are the same" cmp -s "$sums" "$(dirname "$second")/SHA256SUMS"

commit_time=$(git log -1 --format=%ct)
# A zip entry's time counts in steps of 2 seconds: the commit's, or the
# step after it.
early=$(date -u -d "@$((commit_time / 2 * 2))" '+%Y%m%d.%H%M%S')
late=$(date -u -d "@$(((commit_time + 1) / 2 * 2))" '+%Y%m%d.%H%M%S')
check "every entry's time is the commit's ($late UTC)" \
  [ -z "$(TZ=UTC zipinfo -T "$first" | awk -v a="$early" -v b="$late" '/^[-d]/ && $7 != a && $7 != b')" ]
check "no entry carries extra fields (times of the build, its user)" \
  [ -z "$(zipinfo -v "$first" | grep 'length of extra field' | grep -v ' 0 bytes')" ]
check "the entries come in the order of their names" \
  [ "$(zipinfo -1 "$first")" = "$(zipinfo -1 "$first" | LC_ALL=C sort)" ]
unzip -q "$first" -d "$work/unpacked"
exe=$(ls "$work"/unpacked/*/korviden.exe)
stamp=$("$objdump" -p "$exe" | sed -n 's/^Time\/Date[[:space:]]*//p')
check "the program's time stamp is the commit's ($stamp)" \
  [ "$(date -u -d "$stamp UTC" +%s 2>&1)" = "$commit_time" ]

finish
