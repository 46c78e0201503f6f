# Sourced by the install, package and manual-page tests: counting checks,
# and runs on the demo BBS whose headers are compared with those of the
# build's own program.
set -u
passed=0
failed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)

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

skip() {  # skip REASON: the test counts as skipped (ctest SKIP_RETURN_CODE)
  echo "SKIP: $1"
  exit 77
}

# make_demo SAMPLE_BBS DIR: the demo BBS of samples/pellmore.bbs in DIR.
make_demo() {
  "$1" "$root/samples/pellmore.bbs" "$2" >/dev/null
}

# run_quiet KORVIDEN DIR CONFIG: a quiet run in DIR, drive C: being DIR;
# standard output and error are kept in DIR.out and DIR.err.
run_quiet() {
  (cd "$2" && KORVIDEN_DRIVE_C="$2" "$1" "$3" -q </dev/null >"$2.out" 2>"$2.err")
}

# same_headers DIR1 DIR2: both hold the same header files, byte for byte.
same_headers() {
  local a b
  a=$(cd "$1" && ls *.HDR 2>/dev/null)
  b=$(cd "$2" && ls *.HDR 2>/dev/null)
  [ -n "$a" ] && [ "$a" = "$b" ] || return 1
  for name in $a; do
    cmp -s "$1/$name" "$2/$name" || return 1
  done
}
