# Sourced by the scripts that build for a Debian architecture: its line of
# scripts/architectures.txt, with what dpkg-architecture knows of it.
#
#   architecture ARCH        sets arch, triplet, processor, qemu (empty for
#                            this machine's), loader, suite and tried
#                            (blank-separated); status 1 for an
#                            architecture the table has not
#   architecture_of PROCESSOR  prints the architecture of that processor name
#   architectures            prints every architecture of the table

architectures_table=$(dirname "${BASH_SOURCE[0]}")/architectures.txt

architectures() {
  awk '!/^#/ && NF {print $1}' "$architectures_table"
}

architecture_of() {
  awk -v p="$1" '!/^#/ && $2 == p {print $1}' "$architectures_table"
}

architecture() {
  local line
  line=$(awk -v a="$1" '!/^#/ && $1 == a' "$architectures_table")
  [ -n "$line" ] || return 1
  read -r arch processor qemu loader suite tried <<<"$line"
  [ "$qemu" != - ] || qemu=
  [ "$loader" != - ] || loader=
  tried=${tried//,/ }
  # dpkg-architecture warns that this machine's compiler is not ARCH's.
  triplet=$(dpkg-architecture -a "$arch" -qDEB_HOST_GNU_TYPE 2>/dev/null)
}

# native_build: the program and sample_bbs built for this machine, for a
# cross build's or another system's runs to be compared with; in NATIVE_DIR,
# or else in build/, the README's build directory (configured without the
# tests when new; scripts/test.sh switches them on).
# Prints the directory's full name; the build's own output goes to
# standard error.
# A configured directory is only brought up to date, so that several
# scripts at once may use it.
native_build() {
  local dir=${NATIVE_DIR:-build}
  if [ ! -e "$dir/CMakeCache.txt" ]; then
    cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVIDEN_TESTS=OFF >/dev/null
  fi
  cmake --build "$dir" -j "${JOBS:-$(nproc)}" --target korviden sample_bbs >&2
  realpath "$dir"
}
