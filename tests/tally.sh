# Sourced by the tests that are shell scripts: a work directory removed at
# the end, the tally of checks, and the ending that reports it (or a skip,
# which ctest counts as such through SKIP_RETURN_CODE 77).
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
passed=0
failed=0

check() {  # check NAME CONDITION...
  local name=$1
  shift
  if "$@"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name" >&2
  fi
}

finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" = 0 ]
}

skip() {  # skip REASON
  echo "SKIP: $1"
  exit 77
}
