#!/usr/bin/env bash
# The target's program writes what this machine's program writes: the same
# headers byte for byte, the same standard output and status, on the demo
# BBS, on generated BBSes of several settings, on databases just over 2 GiB
# and 4 GiB (sparse files: needs a file system that keeps holes), on a BBS
# whose configuration file and directories are named in another letter
# case, and on a BBS whose directories are dated after January 2038. Run
# with a cross build's programs (under the emulator) and a build for this
# machine.
# Usage: same_headers.sh KORVIDEN SAMPLE_BBS NATIVE_KORVIDEN NATIVE_SAMPLE_BBS
set -u
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
native=$(realpath "$3")
native_sample_bbs=$(realpath "$4")
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tally.sh"
. "$root/tests/known_output.sh"

# run PROGRAM DIR CONFIG: a quiet run in DIR, drive C: being DIR; the
# status, standard output and standard error are kept beside DIR.
run() {
  (cd "$2" && KORVIDEN_DRIVE_C="$2" "$1" "$3" -q </dev/null >"$2.out" 2>"$2.err")
  echo $? >"$2.status"
}

# same_run CASE: the runs in $work/CASE.target and $work/CASE.native exit
# alike, print alike and leave the same header files, byte for byte.
same_run() {
  local t=$work/$1.target n=$work/$1.native
  cmp -s "$t.status" "$n.status" && cmp -s "$t.out" "$n.out" || return 1
  # Standard error names each run's own directory.
  [ "$(sed "s|$t|DIR|g" "$t.err")" = "$(sed "s|$n|DIR|g" "$n.err")" ] || return 1
  [ -z "$(header_names "$t")$(header_names "$n")" ] || same_headers "$t" "$n"
}

# compare CASE DESCRIPTION [CONFIG] [PREPARE]: builds the BBS of the text
# DESCRIPTION with each machine's sample_bbs, lets the shell function
# PREPARE change each BBS directory, runs each machine's program on its own
# copy and compares the runs.
compare() {
  local case=$1 description=$2 config=${3:-PELLMORE} prepare=${4:-}
  printf '%s\n' "$description" >"$work/$case.bbs"
  "$sample_bbs" "$work/$case.bbs" "$work/$case.target" >/dev/null &&
    "$native_sample_bbs" "$work/$case.bbs" "$work/$case.native" >/dev/null
  check "$case: both sample_bbs builds succeed" [ $? = 0 ]
  check "$case: both builders write the same host files" \
    diff -r "$work/$case.target" "$work/$case.native"
  if [ -n "$prepare" ]; then
    "$prepare" "$work/$case.target" && "$prepare" "$work/$case.native" || return
  fi
  run "$korviden" "$work/$case.target" "$config"
  run "$native" "$work/$case.native" "$config"
  check "$case: the same status, output and headers as this machine's" same_run "$case"
  if [ "${expect_headers:-yes}" = yes ]; then
    check "$case: headers are written" [ -n "$(header_names "$work/$case.target")" ]
  fi
}

head_lines='bbs-directory BBS
filedb-directory BBS\FILEDB
node 1
date-format MM/DD/YY'

# The demo BBS.
compare demo "$(cat "$root/samples/pellmore.bbs")"

# Generated BBSes: many areas, ties, marked and flagged files, every date
# layout, selections and replacement texts.
formats=(MM/DD/YY DD/MM/YY YY/MM/DD MM/DD/YYYY)
selections=("" "EXCLUDE 3" "1-5" "EXCLUDE 2-4" "7")
case_number=0
for files in 1 40 900 5000; do
  for areas in 1 9 200; do
    case_number=$((case_number + 1))
    format=${formats[case_number % ${#formats[@]}]}
    selection=${selections[case_number % ${#selections[@]}]}
    allow=$([ $((case_number % 2)) = 0 ] && echo yes || echo no)
    compare "generated-$files-$areas" "bbs-directory BBS
filedb-directory BBS\\FILEDB
node $((case_number % 4 + 1))
date-format $format
${selection:+config selection $selection}
config allow-marked $allow
config allow-flagged $allow
config replace-descriptions $allow
config replacement-text \"See the gallery door.\"
config replacement-list 2
area 1 First Area
generate files=$files areas=$areas seed=$case_number"
  done
done

# A configuration file and a BBS directory named in lower case, asked for in
# upper case: the names are found by folding their case.
lower_case() {
  mv "$1/PELLMORE.CFG" "$1/pellmore.cfg" && mv "$1/BBS" "$1/bbs"
}
compare lower-case "$(cat "$root/samples/pellmore.bbs")" PELLMORE lower_case

# Directories dated after January 2038.
after_2038() {
  touch -d '2040-06-01 12:00' "$1" "$1/BBS" "$1/BBS/FILEDB"
}
compare after-2038 "$(cat "$root/samples/pellmore.bbs")" PELLMORE after_2038

# Databases just over 2 GiB and 4 GiB: one record, the rest a hole of zero
# records (counted, in area 0), so that offsets past 2^31 and 2^32 are read.
sparse() {
  local db=$1/BBS/FILEDB/ALLFILES.DAT
  truncate -s $((316 * (big_records + 1))) "$db" &&
    [ "$(($(stat -c %b "$db") * 512))" -le $((64 << 20)) ] && return
  rm -f "$db"
  echo "note: no sparse files here; the database over $gib GiB is left out"
  return 1
}
for gib in 2 4; do
  big_records=$(((gib << 30) / 316 + 16))
  compare "over-$gib-GiB" "$head_lines
area 1 Only Area
records $big_records
file area=1 name=ONE.ZIP size=1000 date=1995-01-01 access=1995-01-02 downloads=1 tie=1 desc=\"one\"" \
    PELLMORE sparse
done

finish
