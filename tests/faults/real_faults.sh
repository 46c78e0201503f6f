#!/usr/bin/env bash
# Runs of the built program against faults that need a process or a mount of
# their own:
#   - a current directory mounted read-only (a bind mount in a private mount
#     namespace, else permissions or the immutable attribute): access error
#     75 on 1.HDR;
#   - a full file system (a three-page tmpfs in a private mount namespace,
#     one page taken by an old 3.HDR): disk full, 61, on the third header,
#     the first two whole, the old 3.HDR as it was and nothing else there;
#   - a file-size limit in the child process (ulimit -f): 61 on 1.HDR, the
#     old 1.HDR as it was, and the program is not killed by SIGXFSZ;
#   - standard output that cannot be written (/dev/full), and one whose
#     reader has gone away;
#   - old headers that cannot be deleted (the immutable attribute);
#   - ALLFILES.DAT cut, regrown and given a wild record count by another
#     process while big scans run: each run ends within its time with status
#     0 (or an access error on ALLFILES.DAT), never by a signal, and writes
#     nothing but whole header files.
# Without a terminal the error exits do not pause. A case
# that the system does not allow (no mount namespace, not even through a
# user namespace; no way to make a directory read-only) is skipped with a
# message.
# Usage: real_faults.sh KORVIDEN SAMPLE_BBS
set -u
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tally.sh"
at_cleanup 'chattr -i "$work/ro" "$work/immutable/2.HDR" "$work/immutable/4.HDR" 2>/dev/null
  chmod -R u+w "$work" 2>/dev/null'  # so that it can go

title=$(printf '%s' "KorVIDEN v2.03, ")  # the start of the title line
quiet_text="Processing, please wait... "

# --- helpers ----------------------------------------------------------------

# Checksums of every file of a BBS tree but the header files and the lock
# file in its top.
host_sums() {
  (cd "$1" && find . -type f ! -regex '\./[0-9]+\.HDR' ! -path ./KORVIDEN.LCK -exec md5sum {} + |
    sort -k2)
}

# Builds the demo BBS in $1.
demo_bbs() {
  "$sample_bbs" "$root/samples/pellmore.bbs" "$1" >/dev/null
}

# The standard output of a quiet run up to where an error exit comes: the
# title line and the progress text.
expect_quiet_out() {  # expect_quiet_out CASE FILE
  local first
  first=$(head -n 1 "$2" | tr -d '\r')
  [ "${first#"$title"}" != "$first" ] || fail "$1" "no title line: $(head -c 100 "$2")"
  printf '%s\r\n%s' "$first" "$quiet_text" >"$2.expected"
  cmp -s "$2" "$2.expected" || fail "$1" "standard output: $(od -c "$2" | head -5)"
}

expect_access_error() {  # expect_access_error CASE ERRFILE NAME NUMBER
  # One line: what failed, then the real path and the system's reason.
  local expected="korviden: error $4 on accessing $3: "
  [ "$(wc -l <"$2")" = 1 ] && [ "$(head -c ${#expected} "$2")" = "$expected" ] ||
    fail "$1" "standard error '$(cat "$2")', not '$expected...'"
}

expect_status() {  # expect_status CASE GOT WANTED
  [ "$2" = "$3" ] || fail "$1" "exit status $2, not $3"
}

# The header files in $1, one "NAME SIZE" a line.
header_list() {
  (cd "$1" && find . -maxdepth 1 -type f -regex '\./[0-9]+\.HDR' -printf '%f %s\n' | sort)
}

# A private mount namespace: as root, or as a user through a user namespace.
if unshare -m true 2>/dev/null; then
  namespace=(unshare -m)
elif unshare -r -m true 2>/dev/null; then
  namespace=(unshare -r -m)
else
  namespace=()
fi
in_namespace() {  # in_namespace SCRIPT: false when there is no namespace to be had
  [ ${#namespace[@]} -gt 0 ] && "${namespace[@]}" sh -c "$1"
}

reference=$work/reference
demo_bbs "$reference"
(cd "$reference" && KORVIDEN_DRIVE_C="$reference" "$korviden" PELLMORE -q </dev/null >"$reference.out" 2>&1)
[ $? = 0 ] || fail setup "the demo BBS does not run"

# --- the cases, each run in the background; each ends with its failures ----
# (a case runs in a subshell of its own, so its fail counts from 0 there)

# The whole BBS directory, which is also the current directory, mounted
# read-only: the lock file cannot be made, and the run ends before the scan,
# with the title line alone on standard output. The old header of area 4,
# which gets none, stays.
case_read_only_directory() {
  local name="read-only directory" bbs=$work/ro how=""
  demo_bbs "$bbs"
  printf 'old\r\n' >"$bbs/4.HDR"
  local sums
  sums=$(host_sums "$bbs")
  local run="cd '$bbs' && KORVIDEN_DRIVE_C='$bbs' '$korviden' PELLMORE -q </dev/null >'$work/ro.out' 2>'$work/ro.err'; echo \$? >'$work/ro.status'"
  local bind="mount --bind '$bbs' '$bbs' && mount -o remount,bind,ro '$bbs'"
  if in_namespace "$bind && ! touch '$bbs/.probe' 2>/dev/null" 2>/dev/null; then
    how="a read-only bind mount"
    in_namespace "$bind && { $run; }"
  elif [ "$(id -u)" != 0 ] && chmod a-w "$bbs" && ! touch "$bbs/.probe" 2>/dev/null; then
    how="permissions"
    sh -c "$run"
    chmod u+w "$bbs"
  elif chattr +i "$bbs" 2>/dev/null && ! touch "$bbs/.probe" 2>/dev/null; then
    how="the immutable attribute"
    sh -c "$run"
    chattr -i "$bbs"
  else
    chattr -i "$bbs" 2>/dev/null
    chmod u+w "$bbs"
    rm -f "$bbs/.probe"
    echo "SKIP: $name: no read-only mount, permission or immutable attribute holds here"
    return 0
  fi
  echo "$name: by $how"
  expect_status "$name" "$(cat "$work/ro.status")" 1
  [ "$(tr -d '\r' <"$work/ro.out")" = "$(head -n 1 "$reference.out" | tr -d '\r')" ] ||
    fail "$name" "standard output: $(od -c "$work/ro.out" | head -5)"
  expect_access_error "$name" "$work/ro.err" KORVIDEN.LCK 75
  [ "$(header_list "$bbs")" = "4.HDR 5" ] || fail "$name" "headers: $(header_list "$bbs")"
  [ "$(host_sums "$bbs")" = "$sums" ] || fail "$name" "a host file changed"
  return $failed
}

# The current directory is a tmpfs of three pages, one of them taken by an
# old 3.HDR: 1.HDR and 2.HDR take one each, and the new 3.HDR finds no room
# at all. The tmpfs lives only in the private namespace, so its contents
# are copied out before it goes.
case_full_file_system() {
  local name="full file system" bbs=$work/full
  local pages=$(($(getconf PAGESIZE) * 3))
  demo_bbs "$bbs"
  mkdir -p "$bbs/out" "$work/full.result"
  local sums
  sums=$(host_sums "$bbs")
  if ! in_namespace "mount -t tmpfs -o size=$pages tmpfs '$bbs/out'" 2>/dev/null; then
    echo "SKIP: $name: a private tmpfs cannot be mounted here"
    return 0
  fi
  in_namespace "mount -t tmpfs -o size=$pages tmpfs '$bbs/out' && cd '$bbs/out' &&
    printf 'old\r\n' >3.HDR &&
    { KORVIDEN_DRIVE_C='$bbs' '$korviden' 'C:\\PELLMORE' -q </dev/null >'$work/full.out' 2>'$work/full.err'
      echo \$? >'$work/full.status'; cp -a . '$work/full.result/'; }"
  expect_status "$name" "$(cat "$work/full.status")" 1
  expect_quiet_out "$name" "$work/full.out"
  expect_access_error "$name" "$work/full.err" 3.HDR 61
  local list
  list=$(header_list "$work/full.result")
  [ "$list" = $'1.HDR 1296\n2.HDR 1296\n3.HDR 5' ] || fail "$name" "headers: $list"
  for n in 1 2; do
    cmp -s "$work/full.result/$n.HDR" "$reference/$n.HDR" || fail "$name" "$n.HDR is not whole"
  done
  [ "$(cat "$work/full.result/3.HDR")" = $'old\r' ] || fail "$name" "the old 3.HDR changed"
  [ "$(ls -A "$work/full.result" | tr '\n' ' ')" = "1.HDR 2.HDR 3.HDR KORVIDEN.LCK " ] ||
    fail "$name" "other files: $(ls -A "$work/full.result")"
  [ "$(host_sums "$bbs")" = "$sums" ] || fail "$name" "a host file changed"
  return $failed
}

# A file-size limit of 1024 bytes: the first header stops after 1024 of its
# 1296 bytes and is never put in place: the old 1.HDR stays as it was, and
# the old header of area 2 is never reached and stays too.
case_file_size_limit() {
  local name="file-size limit" bbs=$work/limit
  demo_bbs "$bbs"
  printf 'old 1\r\n' >"$bbs/1.HDR"
  printf 'old\r\n' >"$bbs/2.HDR"
  local sums
  sums=$(host_sums "$bbs")
  (cd "$bbs" && KORVIDEN_DRIVE_C="$bbs" bash -c "ulimit -f 1; exec '$korviden' PELLMORE -q" \
    </dev/null >"$work/limit.out" 2>"$work/limit.err")
  expect_status "$name" $? 1
  expect_quiet_out "$name" "$work/limit.out"
  expect_access_error "$name" "$work/limit.err" 1.HDR 61
  local list
  list=$(header_list "$bbs")
  [ "$list" = $'1.HDR 7\n2.HDR 5' ] || fail "$name" "headers: $list"
  [ "$(cat "$bbs/1.HDR")" = $'old 1\r' ] || fail "$name" "the old 1.HDR changed"
  local stray
  stray=$(cd "$bbs" && find . -maxdepth 1 -type f ! -name PELLMORE.CFG ! -name '[12].HDR' \
    ! -name KORVIDEN.LCK)
  [ -z "$stray" ] || fail "$name" "files left: $stray"
  [ "$(host_sums "$bbs")" = "$sums" ] || fail "$name" "a host file changed"
  return $failed
}

# Another process cuts ALLFILES.DAT anywhere, regrows it from a copy, and
# puts a record count of 0x7FFFFFFF or the true one into its header, over
# and over, while the program scans it again and again.
case_database_changing_during_scan() {
  local name="database changing during the scan" bbs=$work/busy
  printf '%s\n' 'bbs-directory BBS' 'filedb-directory BBS\FILEDB' 'date-format MM/DD/YY' \
    'generate files=200000 areas=40 seed=11' >"$work/busy.bbs"
  "$sample_bbs" "$work/busy.bbs" "$bbs" >/dev/null
  local db=$bbs/BBS/FILEDB/ALLFILES.DAT
  cp "$db" "$work/busy.pristine"
  local full
  full=$(stat -c %s "$db")
  local others
  others=$( (cd "$bbs" && md5sum PELLMORE.CFG BBS/MAKEWILD.DAT BBS/FILEAREA.DAT) )

  (
    while [ ! -e "$work/busy.stop" ]; do
      case $((RANDOM % 6)) in
        0) truncate -s $(((RANDOM * 32768 + RANDOM) % full)) "$db" ;;
        1) truncate -s $((RANDOM % 700)) "$db" ;;
        2 | 3)
          local size
          size=$(stat -c %s "$db")
          dd if="$work/busy.pristine" of="$db" bs=64K skip="$size" seek="$size" \
            count=$(((RANDOM % 64 + 1) * 316 * 100)) iflag=skip_bytes,count_bytes \
            oflag=seek_bytes conv=notrunc status=none
          ;;
        4) printf '\377\377\377\177' | dd of="$db" bs=1 seek=8 conv=notrunc status=none ;;
        5) dd if="$work/busy.pristine" of="$db" bs=1 skip=8 seek=8 count=4 conv=notrunc status=none ;;
      esac
    done
  ) &
  local writer=$!

  local run status completed=0
  for run in $(seq 1 30); do
    (cd "$bbs" && KORVIDEN_DRIVE_C="$bbs" timeout 20 "$korviden" PELLMORE -q \
      </dev/null >"$work/busy.out" 2>"$work/busy.err")
    status=$?
    if [ "$status" = 0 ]; then
      completed=$((completed + 1))
      expect_quiet_out "$name (run $run)" "$work/busy.out"
      # A database cut short under the scan is worth a warning, nothing else
      # (one emptied below its record count holds no record at all).
      grep -Evq '^korviden: warning: ALLFILES.DAT (promises [0-9]+ records but holds [0-9]+|holds no file record): ' \
        "$work/busy.err" && fail "$name (run $run)" "standard error: $(cat "$work/busy.err")"
    elif [ "$status" = 1 ]; then
      grep -Eq '^korviden: error [0-9]+ on accessing ALLFILES.DAT: ' "$work/busy.err" ||
        fail "$name (run $run)" "status 1 with '$(cat "$work/busy.err")'"
    elif [ "$status" = 124 ]; then
      fail "$name (run $run)" "the run hung"
    else
      fail "$name (run $run)" "exit status $status (a signal?)"
    fi
    # Nothing but whole headers of areas 1 to 40 beside the BBS's files.
    local stray
    stray=$(cd "$bbs" && find . -path ./BBS -prune -o -type f ! -name PELLMORE.CFG \
      ! -name KORVIDEN.LCK -print |
      grep -Ev '^\./([1-9]|[1-3][0-9]|40)\.HDR$')
    [ -z "$stray" ] || fail "$name (run $run)" "files written: $stray"
    local header
    for header in "$bbs"/*.HDR; do
      [ -e "$header" ] || continue
      local size
      size=$(stat -c %s "$header")
      if [ "$size" != 486 ] && [ "$size" != 1296 ]; then
        fail "$name (run $run)" "$(basename "$header") has $size bytes"
      elif [ "$(tr -cd '\n' <"$header" | wc -c)" != $((size / 81)) ] ||
        [ "$(grep -c $'\r$' "$header")" != $((size / 81)) ]; then
        fail "$name (run $run)" "$(basename "$header") is not made of 79-column CR LF lines"
      fi
    done
  done
  touch "$work/busy.stop"
  wait "$writer"
  echo "$name: $completed of 30 runs completed"
  [ "$( (cd "$bbs" && md5sum PELLMORE.CFG BBS/MAKEWILD.DAT BBS/FILEAREA.DAT))" = "$others" ] ||
    fail "$name" "a host file changed"
  return $failed
}

# Standard output that cannot be written (/dev/full): named once on
# standard error; --help, --version and the usage text, whose whole job is
# printing, fail with status 1, while a quiet run that wrote its headers
# keeps its status 0. A reader that has gone away (EPIPE) is no failure.
case_standard_output_full() {
  local name="standard output full" bbs=$work/stdout
  demo_bbs "$bbs"
  local line="korviden: cannot write to standard output: No space left on device"
  local words status
  for words in --help --version "" "?" "PELLMORE -q"; do
    # shellcheck disable=SC2086 # the words of the command line
    (cd "$bbs" && KORVIDEN_DRIVE_C="$bbs" "$korviden" $words </dev/null >/dev/full 2>"$work/stdout.err")
    status=$?
    local wanted=1
    [ "$words" = "PELLMORE -q" ] && wanted=0
    expect_status "$name ($words)" "$status" "$wanted"
    [ "$(cat "$work/stdout.err")" = "$line" ] ||
      fail "$name ($words)" "standard error '$(cat "$work/stdout.err")'"
  done
  for n in 1 2 5; do
    cmp -s "$bbs/$n.HDR" "$reference/$n.HDR" || fail "$name" "the quiet run's $n.HDR"
  done
  if command -v python3 >/dev/null; then
    python3 - "$korviden" >"$work/stdout.pipe" 2>&1 <<'PY'
import os, subprocess, sys
read, write = os.pipe()
os.close(read)  # the reader has gone before a byte is written
done = subprocess.run([sys.argv[1], "--help"], stdout=write, stderr=subprocess.PIPE)
sys.stdout.write(str(done.returncode) + done.stderr.decode())
PY
    [ "$(cat "$work/stdout.pipe")" = 0 ] || fail "$name" "--help to a closed pipe: $(cat "$work/stdout.pipe")"
  else
    echo "SKIP: $name: a closed pipe needs python3"
  fi
  return $failed
}

# Old headers that cannot be deleted (the immutable attribute, on a file
# system that has it): for an area that gets no header (4) a warning names
# the file and the run completes; for an area that gets one (2) the rename
# is refused: access error 75 on 2.HDR, whose old file stays as it was, and
# no header in the making is left.
case_undeletable_old_headers() {
  local name="undeletable old headers" bbs=$work/immutable
  demo_bbs "$bbs"
  printf 'old 4\r\n' >"$bbs/4.HDR"
  if ! chattr +i "$bbs/4.HDR" 2>/dev/null || rm -f "$bbs/4.HDR" 2>/dev/null; then
    chattr -i "$bbs/4.HDR" 2>/dev/null
    echo "SKIP: $name: the immutable attribute does not hold here (no ext2/3/4 file system, or not root)"
    return 0
  fi
  (cd "$bbs" && KORVIDEN_DRIVE_C="$bbs" "$korviden" PELLMORE -q </dev/null >"$work/immutable.out" 2>"$work/immutable.err")
  expect_status "$name" $? 0
  [ "$(cat "$work/immutable.err")" = "korviden: warning: cannot delete the old header 4.HDR: $bbs/4.HDR: Operation not permitted" ] ||
    fail "$name" "standard error '$(cat "$work/immutable.err")'"
  [ "$(cat "$bbs/4.HDR")" = $'old 4\r' ] || fail "$name" "4.HDR changed"
  printf 'old 2\r\n' >"$bbs/2.HDR"
  chattr +i "$bbs/2.HDR"
  (cd "$bbs" && KORVIDEN_DRIVE_C="$bbs" "$korviden" PELLMORE -q </dev/null >"$work/immutable.out" 2>"$work/immutable.err")
  expect_status "$name (2.HDR)" $? 1
  expect_access_error "$name (2.HDR)" "$work/immutable.err" 2.HDR 75
  [ "$(cat "$bbs/2.HDR")" = $'old 2\r' ] || fail "$name" "2.HDR changed"
  [ ! -e "$bbs/2.HD\$" ] || fail "$name" "2.HD\$ left"
  chattr -i "$bbs/2.HDR" "$bbs/4.HDR"
  return $failed
}

# --- run them side by side ------------------------------------------------------

pids=()
for case in case_read_only_directory case_full_file_system case_file_size_limit \
  case_database_changing_during_scan case_standard_output_full case_undeletable_old_headers; do
  "$case" &
  pids+=($!)
done
for pid in "${pids[@]}"; do
  wait "$pid"
  status=$?
  # A case passes whole, or counts each check of its that failed.
  if [ "$status" = 0 ]; then pass; else failed=$((failed + status)); fi
done
finish
