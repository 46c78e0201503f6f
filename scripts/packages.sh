# Sourced by .ci/run, the scripts and the test scripts that start tools of
# their own: what to do when a tool is missing, with the Debian package that
# brings it.
#
# A script that installs (.ci/run, cross.sh, windows.sh, static.sh,
# debian.sh) names what it needs, and one apt-get installs what this machine
# lacks, as root or through sudo: without recommends, and never upgrading a
# package that is installed (--no-upgrade; a package that a new one needs at
# a later version is the one thing apt upgrades all the same). A package
# manager that another apt-get holds is waited for (up to 15 minutes), not
# failed on.
#
# A script that installs nothing (demo.sh, test.sh) stops (status 1) for a
# tool it cannot do without and notes what it leaves out without another. A
# test is a skip (status 77, which ctest reports as such), with the reason.

missing_packages=()
wanted_packages=()
wanted_packages=()

package_for_command() {  # package_for_command COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 || missing_packages+=("$2")
}

package_for_file() {  # package_for_file PATH PACKAGE
  [ -e "$1" ] || missing_packages+=("$2")
}

package_itself() {  # package_itself PACKAGE: for a package known by no command or file
  dpkg -s "$1" >/dev/null 2>&1 || missing_packages+=("$1")
}

wanted_package_for_command() {  # wanted_package_for_command COMMAND PACKAGE
  command -v "$1" >/dev/null 2>&1 || wanted_packages+=("$2")
}

install_missing_packages() {
  install_wanted_packages
  [ ${#missing_packages[@]} -gt 0 ] || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local apt=(apt-get -o DPkg::Lock::Timeout=900 -q)
  echo "== installing ${missing_packages[*]}"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" update
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" install -y --no-install-recommends \
    --no-upgrade "${missing_packages[@]}"
  missing_packages=()
}

# A package that only some tests want may fail to install: its tests are
# then skipped, with the reason.
install_wanted_packages() {
  [ ${#wanted_packages[@]} -gt 0 ] || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local apt=(apt-get -o DPkg::Lock::Timeout=900 -q)
  echo "== installing ${wanted_packages[*]} (for some tests)"
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" update || true
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" "${apt[@]}" install -y --no-install-recommends \
    --no-upgrade "${wanted_packages[@]}" ||
    echo "note: ${wanted_packages[*]} could not be installed; the tests that need it are skipped" >&2
  wanted_packages=()
}

need() {  # need COMMAND PACKAGE
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "error: '$1' is missing; install it as root: su -c 'apt-get install $2'" >&2
    exit 1
  fi
}
need_gtest() {
  if [ ! -e /usr/include/gtest/gtest.h ]; then
    echo "error: GoogleTest is missing; install it as root: su -c 'apt-get install libgtest-dev'" >&2
    exit 1
  fi
}
need_file() {  # need_file PATH PACKAGE
  if [ ! -e "$1" ]; then
    echo "error: $1 is missing; install it as root: su -c 'apt-get install $2'" >&2
    exit 1
  fi
}
want() {  # want COMMAND PACKAGE WHAT: notes the tests that are skipped without it
  if ! command -v "$1" >/dev/null 2>&1; then
    echo "note: '$1' is missing, so $3 is skipped; install it as root: su -c 'apt-get install $2'" >&2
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
