# Sourced by the scripts and by the test scripts that start tools of their
# own: what to do when a tool is missing, with the Debian package that
# brings it. A script stops (status 1) for a tool it cannot do without and
# notes what it leaves out without another; a test is a skip (status 77,
# which ctest reports as such), with the reason.

need() {  # need COMMAND PACKAGE
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "error: '$1' is missing; install it with: sudo apt-get install $2" >&2
    exit 1
  fi
}
need_gtest() {
  if [ ! -e /usr/include/gtest/gtest.h ]; then
    echo "error: GoogleTest is missing; install it with: sudo apt-get install libgtest-dev" >&2
    exit 1
  fi
}
need_file() {  # need_file PATH PACKAGE
  if [ ! -e "$1" ]; then
    echo "error: $1 is missing; install it with: sudo apt-get install $2" >&2
    exit 1
  fi
}
want() {  # want COMMAND PACKAGE WHAT: notes the tests that are skipped without it
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "note: '$1' is missing, so $3 is skipped; install it with: sudo apt-get install $2" >&2
  fi
}

# For tests.
need_tools() {  # need_tools TOOL...
  local tool
  for tool; do
    if ! command -v "$tool" >/dev/null; then
      echo "SKIP: $tool is not installed (Debian: apt-get install ${tool##*/})"
      exit 77
    fi
  done
}
need_ptrace() {  # a strace that may trace here
  if ! strace -qq -o /dev/null true 2>/dev/null; then
    echo "SKIP: strace may not trace here (no ptrace)"
    exit 77
  fi
}
