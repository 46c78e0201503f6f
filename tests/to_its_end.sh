#!/usr/bin/env bash
# Runs one test script for ctest and holds it to its end: the script's last
# line of standard output must be its closing tally, "N passed, 0 failed"
# with N at least 1, or its status 0 counts for nothing. A script that
# stops early (an exit 0 before its last check, a clean return, a Python
# sys.exit) never reaches that line, so it fails here instead of passing.
# Status 77 (a tool or a permission missing) is passed on for ctest to
# report as skipped (SKIP_RETURN_CODE 77), as is a COMMAND without a
# directory (an interpreter) that is not installed; any other status is
# passed on.
# Usage: to_its_end.sh COMMAND [ARGUMENTS...]
set -u
case $1 in
  */*) ;;
  *)  # an interpreter looked up on PATH, python3 say
    if ! command -v "$1" >/dev/null; then
      echo "SKIP: $1 is not installed (Debian: apt-get install $1)"
      exit 77
    fi
    ;;
esac
out=$(mktemp "${TMPDIR:-/tmp}/korviden-test-output.XXXXXX")
trap 'rm -f "$out"' EXIT
"$@" | tee "$out"
status=${PIPESTATUS[0]}
if [ "$status" = 0 ] && ! tail -n 1 "$out" | grep -Eq '^[1-9][0-9]* passed, 0 failed$'; then
  echo "FAILED: the test ended with status 0 before its closing line 'N passed, 0 failed'"
  exit 1
fi
exit "$status"
