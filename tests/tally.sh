# Sourced by every test that is a shell script: a work directory, the tally
# of checks, and the ending that reports it (or a skip, which ctest counts
# as such through SKIP_RETURN_CODE 77).
#
# $work is made here unless the sourcing script made it first. At the end
# the commands given to at_cleanup run, in order; then $work goes, unless a
# check failed: then it is kept for a look, and its place is said.
if [ -z "${work:-}" ]; then
  work=$(mktemp -d "${TMPDIR:-/tmp}/korviden-test.XXXXXX")
fi
passed=0
failed=0
cleanups=()
check_output=$(mktemp "${TMPDIR:-/tmp}/korviden-check.XXXXXX")

at_cleanup() {  # at_cleanup COMMAND: a shell command for the end, before $work goes
  cleanups+=("$1")
}

tally_cleanup() {
  local command
  for command in "${cleanups[@]}"; do eval "$command"; done
  rm -f "$check_output"
  if [ "$failed" -gt 0 ]; then
    echo "the runs' files are kept in $work"
  else
    rm -rf "$work"
  fi
}
trap tally_cleanup EXIT
trap 'exit 130' INT TERM

pass() { passed=$((passed + 1)); }

fail() {  # fail NAME [DETAIL]
  failed=$((failed + 1))
  echo "FAILED: $1"
  if [ $# -gt 1 ] && [ -n "$2" ]; then printf '%s\n' "$2" | sed 's/^/  /'; fi
  return 0
}

# check NAME COMMAND...: a pass when the command succeeds, else a failure
# that what the command wrote explains. The command runs in this shell, so
# a function it names may set variables.
check() {
  local name=$1
  shift
  if "$@" >"$check_output" 2>&1; then
    pass
  else
    fail "$name" "$(cat "$check_output")"
  fi
}

expect() {  # expect NAME WANTED GOT
  if [ "$2" = "$3" ]; then pass; else fail "$1" "expected '$2', got '$3'"; fi
}

# The closing tally as the last line, and the status: 0 when nothing failed.
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

skip() {  # skip REASON
  echo "SKIP: $1"
  exit 77
}
