#!/usr/bin/env bash
# Runs of the built program on input that could make it read without end,
# each measured for its peak memory (the child's maximum resident set, as
# the system counts it), which must stay far below the size of the input:
#   - a device named as the configuration file, '\DEV\.\ZERO' (the "." keeps
#     ".CFG" off), a block device where one can be opened, and a socket: each
#     refused as a FIFO is, nothing read: error 4, "not a plain file";
#   - a configuration file of 300 MB without a line end: line 1 keeps its
#     first 64 KiB, the rest is skipped, a warning names the line, and the
#     file is too short (error 4);
#   - the demo's configuration with a line 3 of 300 MB: the run completes
#     with a warning naming line 3 and writes the demo's headers byte for
#     byte.
# The big files are sparse, so they cost no disk and no memory of their own.
# Needs python3 for the measurement (skipped without it).
# Usage: bounded_input.sh KORVIDEN SAMPLE_BBS
set -u
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tally.sh"
command -v python3 >/dev/null || skip "bounded_input needs python3 (Debian package python3)"

# Far below the 300 MB a run that kept its input would hold, far above what
# any build of the program needs (the sanitizers' included). The figure
# also counts what the child held before it started the program: python's.
limit_kb=$((100 * 1024))
big=$((300 * 1024 * 1024))
title=$("$korviden" --version | sed 's/ (.*//')
# A run that reads without end is stopped after this long, the program
# itself killed and waited for (not only the process that measures it).
limit_s=120

# run CASE DIR ARGS...: runs the program in DIR without a terminal, keeping
# its status, standard output and error, and its peak memory in kB.
run() {
  local name=$1 dir=$2
  shift 2
  (cd "$dir" && python3 -c '
import resource, subprocess, sys
with open(sys.argv[1], "wb") as out, open(sys.argv[2], "wb") as err:
    try:
        status = subprocess.call(sys.argv[5:], stdin=subprocess.DEVNULL, stdout=out, stderr=err,
                                 timeout=int(sys.argv[4]))
    except subprocess.TimeoutExpired:
        status = "timeout"
with open(sys.argv[3], "w") as peak:
    peak.write("%s %d\n" % (status, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
' "$work/out" "$work/err" "$work/result" "$limit_s" "$korviden" "$@")
  read -r status peak_kb <"$work/result" || { fail "$name" "no result"; return; }
  echo "$name: status $status, peak memory $peak_kb kB"
  if [ "$status" = timeout ]; then
    fail "$name" "still running after $limit_s s: killed"
  elif [ "$peak_kb" -lt "$limit_kb" ]; then
    pass
  else
    fail "$name" "peak memory $peak_kb kB, over $limit_kb kB"
  fi
}

# expect_run CASE STATUS STDOUT STDERR: the texts as a command substitution
# gives them, without their last line ends.
expect_run() {
  local before=$failed
  [ "$status" = "$2" ] || fail "$1" "status $status, not $2"
  [ "$(cat "$work/out")" = "$3" ] || fail "$1" "standard output: $(od -c "$work/out" | head -8)"
  [ "$(cat "$work/err")" = "$4" ] || fail "$1" "standard error: $(cat "$work/err")"
  [ "$failed" != "$before" ] || pass
}

config_error_out() {  # the error exit's standard output for the tail $1
  printf '%s\r\n\r\nCOMMAND LINE: %s\r\n>> Error reading Configuration File <<\r\n' \
    "$(head -n 1 "$work/out" | tr -d '\r')" "$1"
}
not_plain="access denied (not a plain file, or no permission)"

# --- devices and a socket ---------------------------------------------------

mkdir "$work/cwd"
run "character device" "$work/cwd" '\DEV\.\ZERO' -q
expect_run "character device" 1 "$(config_error_out '\DEV\.\ZERO -Q')" \
  "korviden: cannot open configuration file \\DEV\\.\\ZERO: /dev/ZERO: $not_plain"
head -n 1 "$work/out" | grep -q "^$title" || fail "character device" "no title line"

if [ -r /dev/loop0 ]; then
  run "block device" "$work/cwd" '\DEV\.\LOOP0' -q
  expect_run "block device" 1 "$(config_error_out '\DEV\.\LOOP0 -Q')" \
    "korviden: cannot open configuration file \\DEV\\.\\LOOP0: /dev/LOOP0: $not_plain"
else
  echo "block device: no /dev/loop0 to open here, not tried"
fi

python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX); s.bind(sys.argv[1]); s.listen(1); time.sleep(60)' \
  "$work/cwd/LIST.CFG" &
server=$!
for _ in $(seq 100); do [ -S "$work/cwd/LIST.CFG" ] && break; sleep 0.1; done
run "socket" "$work/cwd" list -q
expect_run "socket" 1 "$(config_error_out 'LIST -Q')" \
  "korviden: cannot open configuration file LIST.CFG: $work/cwd/LIST.CFG: $not_plain"
kill "$server" 2>/dev/null
wait "$server" 2>/dev/null

# --- 300 MB without a line end ----------------------------------------------

truncate -s "$big" "$work/cwd/BIG.CFG"
run "300 MB without a line end" "$work/cwd" big -q
expect_run "300 MB without a line end" 1 "$(config_error_out 'BIG -Q')" \
  "korviden: warning: line 1 of BIG.CFG is longer than 65536 bytes: $work/cwd/BIG.CFG: the rest of the line was skipped
korviden: configuration file BIG.CFG is too short: $work/cwd/BIG.CFG: 1 lines, 22 needed"

# --- a sound configuration with a line of 300 MB ----------------------------

"$sample_bbs" "$root/samples/pellmore.bbs" "$work/demo" >/dev/null
cp -r "$work/demo" "$work/long"
(cd "$work/demo" && KORVIDEN_DRIVE_C="$work/demo" "$korviden" PELLMORE -q </dev/null >/dev/null 2>&1)
# Line 3 becomes 300 MB of NUL bytes and then its own text.
cfg="$work/long/PELLMORE.CFG"
head -n 2 "$work/demo/PELLMORE.CFG" >"$cfg"
truncate -s "$big" "$cfg"
tail -n +3 "$work/demo/PELLMORE.CFG" >>"$cfg"
KORVIDEN_DRIVE_C="$work/long" run "a line of 300 MB" "$work/long" PELLMORE -q
expect_run "a line of 300 MB" 0 "$(head -n 1 "$work/out" | tr -d '\r')"$'\r\n'"Processing, please wait... " \
  "korviden: warning: line 3 of PELLMORE.CFG is longer than 65536 bytes: $cfg: the rest of the line was skipped"
for header in "$work"/demo/*.HDR; do
  cmp -s "$header" "$work/long/$(basename "$header")" ||
    fail "a line of 300 MB" "$(basename "$header") differs from the demo's"
done
[ "$(cd "$work/long" && ls ./*.HDR | wc -l)" = "$(cd "$work/demo" && ls ./*.HDR | wc -l)" ] ||
  fail "a line of 300 MB" "not the demo's header files"

finish
