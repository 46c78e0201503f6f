#!/usr/bin/env bash
# Runs of the built program in directories that may be searched but not
# listed (permission bits 0300). A name that needs its case folded cannot
# be found there, and the program says why with the system's reason, never
# "not found"; old headers of another spelling cannot be seen, so the run
# warns that they may remain. Root lists any directory: as root the program
# runs without the capabilities that allow it (setpriv), and those runs are
# skipped when that cannot be had. Then the same warning for a header
# directory whose listing or whose look fails with an I/O error, which
# strace's error injection gives (skipped without strace).
# Usage: unread_directories.sh KORVIDEN SAMPLE_BBS
set -u
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tally.sh"
at_cleanup 'chmod -R u+rwx "$work" 2>/dev/null'  # so that it can go

unlisted=yes
unprivileged=()
if [ "$(id -u)" = 0 ]; then
  unprivileged=(setpriv --bounding-set=-dac_override,-dac_read_search)
  mkdir -m 0300 "$work/probe"
  if ! command -v setpriv >/dev/null || "${unprivileged[@]}" ls "$work/probe" >/dev/null 2>&1; then
    echo "note: root here lists directories whatever their permissions, and setpriv cannot drop that"
    unlisted=no
  fi
fi
injected=yes
if ! command -v strace >/dev/null || ! strace -qq -o /dev/null true 2>/dev/null; then
  echo "note: no strace that may trace here (Debian: apt-get install strace)"
  injected=no
fi
[ $unlisted = yes ] || [ $injected = yes ] || skip "neither unlisted directories nor strace here"

# unlisted_run DIR: the demo BBS in DIR, after the shell command in
# $prepare, is run quietly with DIR (also drive C:) searchable but not
# listable, without a terminal; $status, $work/out and $work/err are kept.
unlisted_run() {
  local dir=$1
  "$sample_bbs" "$root/samples/pellmore.bbs" "$dir" >/dev/null && (cd "$dir" && eval "$prepare")
  chmod 0300 "$dir"
  (cd "$dir" && KORVIDEN_DRIVE_C="$dir" "${unprivileged[@]}" "$korviden" PELLMORE -q \
    </dev/null >"$work/out" 2>"$work/err")
  status=$?
  chmod 0700 "$dir"
}

if [ $unlisted = yes ]; then
  # Old headers of another spelling in a header directory that cannot be
  # listed: the headers are written under their own names, the run ends with
  # 0, and standard error warns once, naming the directory and the reason.
  prepare='touch 4.hdr 7.hdr' unlisted_run "$work/headers"
  check "unlisted header directory: exit 0" [ "$status" = 0 ]
  check "unlisted header directory: the headers are written" \
    [ -f "$work/headers/1.HDR" -a -f "$work/headers/8.HDR" ]
  check "unlisted header directory: one warning, with the directory and the reason" \
    [ "$(cat "$work/err")" = "korviden: warning: cannot read the directory of the headers; old headers named in another letter case may remain: $work/headers: Permission denied" ]

  # The BBS directory named in lower case below a directory that cannot be
  # listed: MAKEWILD.DAT is not located, for the system's reason.
  prepare='mv BBS bbs' unlisted_run "$work/bbsdir"
  check "unlisted parent of the BBS directory: exit 1" [ "$status" = 1 ]
  check "unlisted parent of the BBS directory: the reason is the system's" grep -qxF \
    "korviden: MAKEWILD.DAT could not be located: $work/bbsdir/BBS/MAKEWILD.DAT: Permission denied" \
    "$work/err"

  # The configuration file named in lower case in a directory that cannot be
  # listed.
  prepare='mv PELLMORE.CFG pellmore.cfg' unlisted_run "$work/config"
  check "unlisted directory of the configuration file: exit 1" [ "$status" = 1 ]
  check "unlisted directory of the configuration file: the reason is the system's" grep -qxF \
    "korviden: cannot open configuration file PELLMORE.CFG: $work/config/PELLMORE.CFG: Permission denied" \
    "$work/err"
fi

# injected_run DIR STRACE-ARGS...: the demo BBS in DIR run quietly under
# strace with those arguments, without a terminal; as unlisted_run.
injected_run() {
  local dir=$1
  shift
  "$sample_bbs" "$root/samples/pellmore.bbs" "$dir" >/dev/null && touch "$dir/4.hdr"
  # LeakSanitizer cannot work under ptrace.
  (cd "$dir" && KORVIDEN_DRIVE_C="$dir" ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
    strace -f -qq -o /dev/null "$@" "$korviden" PELLMORE -q \
    </dev/null >"$work/out" 2>"$work/err")
  status=$?
}

# The header directory's listing, or the look at it before, failing with
# EIO: the headers are written, and the warning names the directory and the
# system's reason. The look is the program's last stat of "." (by whichever
# call of the stat family this system's C library makes) before "." is
# first opened to be listed; a first run finds it and counts the calls
# before it, as strace counts them for an injection: per call and process.
if [ $injected = yes ]; then
  eio_warning="korviden: warning: cannot read the directory of the headers; old headers named in another letter case may remain"
  injected_run "$work/listing" -e trace=getdents64 -e inject=getdents64:error=EIO
  check "listing fails: exit 0" [ "$status" = 0 ]
  check "listing fails: the headers are written" [ -f "$work/listing/1.HDR" -a -f "$work/listing/8.HDR" ]
  check "listing fails: one warning, with the directory and the reason" \
    [ "$(cat "$work/err")" = "$eio_warning: $work/listing: Input/output error" ]

  injected_run "$work/counted" -e trace=%%stat,openat -o "$work/stats"
  look=$(awk '{
      line = $0; pid = ""  # strace names the process when it traces several
      if (match(line, /^[0-9]+ +/)) { pid = substr(line, 1, RLENGTH); line = substr(line, RLENGTH + 1) }
      call = substr(line, 1, index(line, "(") - 1)
      key = pid call
      ++count[key]
      if ($0 !~ /\(AT_FDCWD, "\.",/) next
      if (call == "openat") { print look; exit }
      look = call " " count[key]
    }' "$work/stats")
  check "the header directory is looked at before it is listed ($look)" [ -n "$look" ]
  look_call=${look% *}
  look_nth=${look#* }
  injected_run "$work/look" -e trace="${look_call:-stat}" \
    -e inject="${look_call:-stat}":error=EIO:when="${look_nth:-1}+"
  check "look fails: exit 0" [ "$status" = 0 ]
  check "look fails: the headers are written" [ -f "$work/look/1.HDR" -a -f "$work/look/8.HDR" ]
  check "look fails: one warning, with the directory and the reason" \
    [ "$(cat "$work/err")" = "$eio_warning: $work/look: Input/output error" ]
fi

finish
