#!/usr/bin/env bash
# Runs of the built program on real files: a quiet run on the demo BBS, the
# usage text, --help and --version, a missing MAKEWILD.DAT, runs as from
# cron (no terminal: no waiting, the reasons on standard error), DOS names in
# any case, drive letters, a BBS directory on a drive written without its "\".
# Usage: end_to_end.sh KORVIDEN SAMPLE_BBS
set -u
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/tally.sh"
. "$root/tests/known_output.sh"

bbs=$work/bbs
"$sample_bbs" "$root/samples/pellmore.bbs" "$bbs" >/dev/null

# A quiet run: exact standard output, the headers of the selected areas with
# files, old headers of the others gone, no host file changed.
sums_before=$(cd "$bbs" && find . -name '*.DAT' -exec md5sum {} + | sort)
touch "$bbs/4.HDR" "$bbs/7.hdr"
(cd "$bbs" && KORVIDEN_DRIVE_C="$bbs" "$korviden" pellmore -q </dev/null >"$work/out" 2>"$work/err")
check "quiet run exits 0" [ $? = 0 ]
printf '%s\r\nProcessing, please wait... ' "$(head -c 200 "$work/out" | head -n 1 | tr -d '\r')" >"$work/expected"
check "quiet run output is the title line and the progress text" cmp -s "$work/out" "$work/expected"
check "title line" grep -q "^KorVIDEN v2.03, " "$work/out"
check "quiet run writes nothing to stderr" [ ! -s "$work/err" ]
# The demo's headers are known, byte for byte (samples/pellmore-headers, the
# same that the Debian package's installed-program test compares with), and
# there are no others.
check "the headers are the known ones" same_headers "$root/samples/pellmore-headers" "$bbs"
check "excluded area 4 has no header" [ ! -e "$bbs/4.HDR" ]
check "area 7 without files has no header (any case)" [ ! -e "$bbs/7.hdr" -a ! -e "$bbs/7.HDR" ]
check "a full header is 1296 bytes" [ "$(stat -c %s "$bbs/1.HDR")" = 1296 ]
check "an area of ineligible files gets 6 lines" [ "$(stat -c %s "$bbs/8.HDR")" = 486 ]
# The README shows the demo's 1.HDR; it must be what the program writes.
awk '/^The header the demo prints/{f=1; next} f && /^```$/{if (n++) exit; next} f && n' \
  "$root/README.md" >"$work/readme.hdr"
iconv -f CP437 -t UTF-8 "$bbs/1.HDR" | tr -d '\r' >"$work/1.hdr.utf8"
check "README's header is the one written" cmp "$work/readme.hdr" "$work/1.hdr.utf8"
sums_after=$(cd "$bbs" && find . -name '*.DAT' -exec md5sum {} + | sort)
check "host files unchanged" [ "$sums_before" = "$sums_after" ]

# The usage text, with the memory report; exit 0.
"$korviden" </dev/null >"$work/out"
status=$?
usage=$(tr -d '\r' <"$work/out")
check "usage exits 0" [ "$status" = 0 ]
check "usage text" grep -q "^Usage: KORVIDEN <configfile> \[-q\]$" <<<"$usage"
check "memory report" grep -Eq "^Available memory: [0-9]+ bytes, a max. of [0-9]+ file area's can be handled.$" <<<"$usage"

# A missing MAKEWILD.DAT: the not-located line at once, exit 1.
mkdir -p "$work/empty/BBS"
cp "$bbs/PELLMORE.CFG" "$work/empty/"
(cd "$work/empty" && KORVIDEN_DRIVE_C="$work/empty" "$korviden" PELLMORE -q </dev/null >"$work/out" 2>/dev/null)
status=$?
out=$(tr -d '\r' <"$work/out")
check "missing MAKEWILD.DAT exits 1" [ "$status" = 1 ]
check "missing MAKEWILD.DAT message" grep -qx "ERROR! - MAKEWILD.DAT could not be located!" <<<"$out"

# As from cron: no terminal (a session of its own), standard input, output
# and error redirected. Nobody can read a pause or press a key, so none of
# these waits (with a terminal the error exits pause 10 s and the credits
# count down 6 s); standard error says what failed, where and why.
detached=()
command -v setsid >/dev/null && detached=(setsid -w)
cron_run() {  # cron_run DIR ARGUMENT...: status, stdout, stderr, elapsed_ms
  local dir=$1 start
  shift
  start=$(date +%s%N)
  (cd "$dir" && KORVIDEN_DRIVE_C="$dir" "${detached[@]}" timeout 20 "$korviden" "$@" \
    </dev/null >"$work/cron.out" 2>"$work/cron.err")
  status=$?
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
}
cron_run "$work/empty" x y z
check "cron, bad command line: exit 1 at once (${elapsed_ms} ms)" [ "$status" = 1 -a "$elapsed_ms" -lt 3000 ]
check "cron, bad command line: the reason on stderr" grep -qxF \
  'korviden: bad command line: "X Y Z": too many arguments; give the configuration file and at most -q' \
  "$work/cron.err"
cron_run "$work/empty" PELLMORE -q
check "cron, MAKEWILD.DAT missing: where it was looked for" grep -qxF \
  "korviden: MAKEWILD.DAT could not be located: $work/empty/BBS/MAKEWILD.DAT: No such file or directory" \
  "$work/cron.err"
nodb=$work/nodb
cp -r "$bbs" "$nodb"
rm "$nodb/BBS/FILEDB/ALLFILES.DAT"
cron_run "$nodb" PELLMORE -q
check "cron, access error: exit 1 at once (${elapsed_ms} ms)" [ "$status" = 1 -a "$elapsed_ms" -lt 3000 ]
check "cron, access error: number, path and reason" grep -qxF \
  "korviden: error 53 on accessing ALLFILES.DAT: $nodb/BBS/FILEDB/ALLFILES.DAT: No such file or directory" \
  "$work/cron.err"
screen=$work/screen
cp -r "$bbs" "$screen"
rm "$screen"/*.HDR
cron_run "$screen" PELLMORE
check "cron, screen mode: exit 0 without a countdown (${elapsed_ms} ms)" [ "$status" = 0 -a "$elapsed_ms" -lt 3000 ]
check "cron, screen mode: the headers written" cmp -s "$screen/1.HDR" "$bbs/1.HDR"
check "cron, screen mode: stdout is the title line only" [ "$(tr -d '\r' <"$work/cron.out")" = "$(head -n 1 <<<"$usage")" ]
check "cron, screen mode: nothing on stderr" [ ! -s "$work/cron.err" ]

# Lower case on the command line, upper case on disk, and a BBS whose
# files are in lower case: found without regard to case.
lower=$work/lower
mkdir -p "$lower"
cp -r "$bbs/BBS" "$lower/bbs"
mv "$lower/bbs/MAKEWILD.DAT" "$lower/bbs/makewild.dat"
mv "$lower/bbs/FILEDB" "$lower/bbs/FileDb"
cp "$bbs/PELLMORE.CFG" "$lower/MYLIST.CFG"
(cd "$lower" && KORVIDEN_DRIVE_C="$lower" "$korviden" mylist -q </dev/null >/dev/null 2>&1)
check "config found in any case" [ $? = 0 ]
check "headers from a lower-case BBS" cmp -s "$lower/1.HDR" "$bbs/1.HDR"

# A name with an empty extension: MYLIST. is the file mylist, as on DOS.
dotted=$work/dotted
mkdir -p "$dotted"
cp "$bbs/PELLMORE.CFG" "$dotted/mylist"
(cd "$dotted" && KORVIDEN_DRIVE_C="$bbs" "$korviden" MYLIST. -q </dev/null >"$work/out" 2>&1)
check "MYLIST. reads the file mylist" [ $? = 0 -a -f "$dotted/1.HDR" ]
check "MYLIST. gives the same headers" cmp -s "$dotted/1.HDR" "$bbs/1.HDR"

# A drive letter other than C:, mapped by KORVIDEN_DRIVE_D; an unmapped
# drive is a path that does not exist.
drive=$work/drive
mkdir -p "$drive/d"
cp -r "$bbs/BBS" "$drive/d/"
sed 's/^C:\\BBS\\\r$/D:\\BBS\\\r/' "$bbs/PELLMORE.CFG" >"$drive/PELLMORE.CFG"
(cd "$drive" && KORVIDEN_DRIVE_C="$drive/d" KORVIDEN_DRIVE_D="$drive/d" "$korviden" PELLMORE -q </dev/null >/dev/null 2>&1)
check "drive D: mapped" [ $? = 0 -a -f "$drive/1.HDR" ]
out=$(cd "$drive" && env -u KORVIDEN_DRIVE_D "$korviden" PELLMORE -q </dev/null 2>"$work/err" | tr -d '\r')
check "unmapped drive: not located" grep -qx "ERROR! - MAKEWILD.DAT could not be located!" <<<"$out"
check "unmapped drive: stderr names the variable" grep -qxF \
  'korviden: MAKEWILD.DAT could not be located: D:\BBS\MAKEWILD.DAT: drive D: is not mapped; set KORVIDEN_DRIVE_D to the directory that stands for it' \
  "$work/err"

# --help and --version: the answer alone on standard output, status 0, at
# once, even where the DOS reading of the word ("-" and "-HELP") would find
# a configuration and run; "--HELP" is such a DOS command line.
answers=$work/answers
mkdir -p "$answers"
cp -r "$bbs/BBS" "$answers/"
cp "$bbs/PELLMORE.CFG" "$answers/-HELP.CFG"
cp "$bbs/PELLMORE.CFG" "$answers/-VERSION.CFG"
version=$(sed -n 's/^project(korviden VERSION \([0-9.]*\) .*/\1/p' "$root/CMakeLists.txt")
{
  sed -n '3,6p' <<<"$usage"  # after the title line and the empty line
  echo
  echo "Options before <configfile>:"
  echo "--json=FILE  Also write the areas' figures as JSON to FILE."
  echo "--html=FILE  Also write the areas as a web page to FILE."
  echo
  echo "See korviden(1) for the configuration file and the messages."
} | sed 's/$/\r/' >"$work/help.expected"
for word in --help --version; do
  start=$(date +%s%N)
  (cd "$answers" && KORVIDEN_DRIVE_C="$answers" timeout 5 "$korviden" "$word" </dev/null \
    >"$work/out" 2>"$work/err")
  status=$?
  elapsed_ms=$((($(date +%s%N) - start) / 1000000))
  check "$word exits 0" [ "$status" = 0 ]
  check "$word writes nothing to stderr" [ ! -s "$work/err" ]
  check "$word reads no configuration, writes no header" [ ! -e "$answers/1.HDR" ]
  check "$word answers at once (${elapsed_ms} ms)" [ "$elapsed_ms" -lt 3000 ]
  if [ "$word" = --help ]; then
    check "--help is the usage text and the page" cmp -s "$work/out" "$work/help.expected"
  else
    check "--version is the title and the project version" \
      cmp -s "$work/out" <(version_line "$version")
  fi
done
(cd "$answers" && KORVIDEN_DRIVE_C="$answers" "$korviden" --HELP -q </dev/null >/dev/null 2>&1)
check "--HELP -q is a DOS command line: three words" [ $? = 1 ]
(cd "$answers" && KORVIDEN_DRIVE_C="$answers" "$korviden" --HELP </dev/null >/dev/null 2>&1)
check "--HELP is a DOS command line: -HELP.CFG is read" [ $? = 0 -a -f "$answers/1.HDR" ]

# A description whose BBS directory is on a drive and written without its
# "\" still gives files the program finds: C:\WC4 is stored as C:\WC4\.
wc4=$work/wc4
sed -e 's/^bbs-directory BBS$/bbs-directory C:\\WC4/' \
  -e 's/^filedb-directory BBS\\FILEDB$/filedb-directory C:\\WC4\\FILEDB/' \
  "$root/samples/pellmore.bbs" >"$work/wc4.bbs"
check "the description names C:\\WC4" grep -qxF 'bbs-directory C:\WC4' "$work/wc4.bbs"
"$sample_bbs" "$work/wc4.bbs" "$wc4" >/dev/null
check "MAKEWILD.DAT in WC4/" [ -f "$wc4/WC4/MAKEWILD.DAT" -a -f "$wc4/WC4/FILEDB/ALLFILES.DAT" ]
(cd "$wc4" && KORVIDEN_DRIVE_C="$wc4" "$korviden" pellmore -q </dev/null >/dev/null 2>&1)
check "a BBS in C:\\WC4 runs" [ $? = 0 ]
check "and writes the demo's headers" cmp -s "$wc4/1.HDR" "$bbs/1.HDR"

finish
