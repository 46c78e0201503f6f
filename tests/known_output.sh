# Sourced by the shell tests, and by the Debian package's tests of the
# installed program (debian/tests), which take it from the source tree: what
# the program is known to write, and the comparison of header files. POSIX
# sh, for those; each function runs in a subshell of its own.

# The title line that standard output begins with, without its line end.
title_line='KorVIDEN v2.03, File area header maker for Linux and Windows'

# version_line VERSION: the --version answer of the program of project
# version VERSION, as written: one line ended by CR LF.
version_line() (
  printf 'KorVIDEN v2.03 (korviden %s)\r\n' "$1"
)

# header_names DIR: the header files in DIR, of any letter case, one name a
# line in name order.
header_names() (
  cd "$1" && find . -maxdepth 1 -iname '*.hdr' | sed 's|^\./||' | LC_ALL=C sort
)

# same_headers DIR1 DIR2: both hold the same header files, at least one,
# byte for byte (the demo's are known: samples/pellmore-headers); a
# difference is said.
same_headers() (
  names=$(header_names "$1")
  if [ -z "$names" ] || [ "$names" != "$(header_names "$2")" ]; then
    echo "headers in $1:" $names
    echo "headers in $2:" $(header_names "$2")
    exit 1
  fi
  for name in $names; do
    cmp -- "$1/$name" "$2/$name" || exit 1
  done
)
