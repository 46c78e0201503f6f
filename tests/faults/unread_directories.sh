#!/usr/bin/env bash
# Runs of the built program in directories that may be searched but not
# listed (permission bits 0300). A name that needs its case folded cannot
# be found there, and the program says why with the system's reason, never
# "not found"; old headers of another spelling cannot be seen, so the run
# warns that they may remain. Root lists any directory: as root the program
# runs without the capabilities that allow it (setpriv), and the test is
# skipped when that cannot be had.
# Usage: unread_directories.sh KORVIDEN SAMPLE_BBS
set -u
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tally.sh"
trap 'chmod -R u+rwx "$work" 2>/dev/null; rm -rf "$work"' EXIT

unprivileged=()
if [ "$(id -u)" = 0 ]; then
  unprivileged=(setpriv --bounding-set=-dac_override,-dac_read_search)
  mkdir -m 0300 "$work/probe"
  if ! command -v setpriv >/dev/null || "${unprivileged[@]}" ls "$work/probe" >/dev/null 2>&1; then
    skip "root here lists directories whatever their permissions, and setpriv cannot drop that"
  fi
fi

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

finish
