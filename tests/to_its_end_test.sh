#!/usr/bin/env bash
# The harness that holds every test script to its end (to_its_end.sh), run
# on small scripts that end each way a test script can: only a closing
# "N passed, 0 failed" with N of 1 or more lets a status 0 stand.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/tests/tally.sh"

# harness_case NAME WANTED-STATUS SCRIPT-BODY: the harness's status for a
# script of that body.
harness_case() {
  local script="$work/case.sh"
  printf '%s\n' "$3" >"$script"
  chmod +x "$script"
  "$root/tests/to_its_end.sh" "$script" >/dev/null 2>&1
  local status=$?
  check "$1: status $2 (got $status)" [ "$status" = "$2" ]
}

harness_case "a closing tally" 0 'echo "3 passed, 0 failed"'
harness_case "a tally of many" 0 'echo "noise"; echo "120 passed, 0 failed"'
harness_case "no check ran" 1 'echo "0 passed, 0 failed"'
harness_case "a failure counted, status 0 all the same" 1 'echo "2 passed, 1 failed"'
harness_case "no tally" 1 'echo "all fine"'
harness_case "stopped early, status 0" 1 'exit 0; echo "1 passed, 0 failed"'
harness_case "the tally not the last line" 1 'echo "1 passed, 0 failed"; echo "later"'
harness_case "the tally inside another line" 1 'echo "so far 1 passed, 0 failed"'
harness_case "more after the tally on its line" 1 'echo "1 passed, 0 failed, 4 unknown"'
harness_case "a skip" 77 'echo "SKIP: no tool"; exit 77'
harness_case "a failing status with a tally" 3 'echo "1 passed, 0 failed"; exit 3'
"$root/tests/to_its_end.sh" korviden-no-such-interpreter >/dev/null 2>&1
status=$?
check "an interpreter that is not installed: a skip (got $status)" [ "$status" = 77 ]

finish
