# Sourced by .ci/run, scripts/cross.sh and scripts/windows.sh: each names
# what it needs, and one apt-get installs what this machine lacks, as root or
# through sudo. A package manager that another apt-get holds is waited for
# (up to 15 minutes), not failed on. A package that only some tests want
# (wanted_package_for_command) is installed without its recommends, which
# could upgrade what is installed, and may fail to install: its tests are
# then skipped, with the reason.

missing_packages=()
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
  local wait=(-o DPkg::Lock::Timeout=900)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -q "${missing_packages[@]}"
  missing_packages=()
}

install_wanted_packages() {
  [ ${#wanted_packages[@]} -gt 0 ] || return 0
  local sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  local wait=(-o DPkg::Lock::Timeout=900)
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" update -q || true
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get "${wait[@]}" install -y -q \
    --no-install-recommends "${wanted_packages[@]}" ||
    echo "note: ${wanted_packages[*]} could not be installed; the tests that need it are skipped" >&2
  wanted_packages=()
}
