# Sourced by the scripts: stops with the Debian package to install when a
# tool is missing.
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
want() {  # want COMMAND PACKAGE WHAT: notes the tests that are skipped without it
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "note: '$1' is missing, so $3 is skipped; install it with: sudo apt-get install $2" >&2
  fi
}
