#!/usr/bin/env bash
# Two Windows builds of one commit give byte-identical zips and the same
# SHA256SUMS beside them: the build's own, zipped under one umask, and one
# from a copy of the source tree in another directory, configured without
# the tests, built and zipped after it (so at another time) under another
# umask; the program's time stamp and every entry's time are the commit's.
# Skipped outside a git checkout (no commit to take the times from) and
# without zip.
# The copy is configured as the build was: its build type, and lean or not.
# Usage: reproducible_zip.sh CMAKE CPACK BUILD_TYPE OBJDUMP BUILD_DIR LEAN
. "$(dirname "$0")/common.sh"
cmake=$1
cpack=$2
build_type=$3
objdump=$4
build=$(realpath "$5")
lean=$6
for tool in git zip unzip zipinfo; do
  command -v "$tool" >/dev/null || skip "$tool is missing (Debian: apt-get install git zip unzip)"
done
git_dir=$(git -C "$root" rev-parse --absolute-git-dir 2>/dev/null) || skip "not a git checkout"
# The copy has no .git of its own: it reads the commit from here.
export GIT_DIR=$git_dir
unset SOURCE_DATE_EPOCH

zip_build() {  # zip_build BUILD OUT UMASK: BUILD's zip in OUT, cpack's output in OUT.log
  mkdir -p "$2"
  (cd "$1" && umask "$3" && "$cpack" --config "$1/CPackConfig.cmake" -B "$2") >"$2.log" 2>&1
}
zip_build "$build" "$work/first" 022
check "the build is zipped" [ $? = 0 ]
sleep 1  # a second apart at least, whatever the speed of the build
copy=$work/second/elsewhere/src
mkdir -p "$copy"
(cd "$root" && git ls-files -z --cached --others --exclude-standard |
  xargs -0 tar -cf - --no-recursion) | tar -xf - -C "$copy"
"$cmake" -S "$copy" -B "$copy/build" -DCMAKE_TOOLCHAIN_FILE="$copy/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE="$build_type" -DKORVIDEN_LEAN_BUILD="$lean" -DKORVIDEN_TESTS=OFF >"$work/second.log" 2>&1 &&
  "$cmake" --build "$copy/build" -j "${JOBS:-2}" --target korviden zip_texts >>"$work/second.log" 2>&1 &&
  zip_build "$copy/build" "$work/second-out" 077
check "the copy is built and zipped" [ $? = 0 ]
first=$(ls "$work"/first/*.zip 2>/dev/null)
second=$(ls "$work"/second-out/*.zip 2>/dev/null)
[ -n "$first" ] && [ -n "$second" ] ||
  { cat "$work/first.log" "$work/second.log" "$work/second-out.log" >&2 2>/dev/null; finish; exit; }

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
