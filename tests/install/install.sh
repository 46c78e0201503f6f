#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the program, the manual page and
# the documentation where they belong, and the installed program runs on the
# demo BBS, writing the headers the build's program writes, also from the
# installed sample configuration.
# Usage: install.sh CMAKE BUILD_DIR KORVIDEN SAMPLE_BBS
. "$(dirname "$0")/common.sh"
cmake=$1
build=$2
korviden=$(realpath "$3")
sample_bbs=$(realpath "$4")

prefix=$work/prefix
"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
check "cmake --install succeeds" [ $? = 0 ]
installed=$prefix/bin/korviden
check "program in bin/" [ -x "$installed" ]
# The page names the installation's own paths (manual_page.sh render reads
# them in the formatted page); it is otherwise the source's.
without_paths() { grep -v '^\.ds \(bindir\|docdir\) ' "$1"; }
check "manual page in share/man/man1/, the source's but for its paths" \
  cmp -s <(without_paths "$prefix/share/man/man1/korviden.1") <(without_paths "$root/doc/korviden.1")
for file in README.md CHANGELOG.md LICENSE doc/korviden-areas.schema.json; do
  check "$file in share/doc/korviden/" cmp -s "$prefix/share/doc/korviden/${file##*/}" "$root/$file"
done
check "sample configuration in share/doc/korviden/" \
  cmp -s "$prefix/share/doc/korviden/pellmore.cfg.example" "$root/doc/pellmore.cfg.example"

installed=$(target_program "$installed" installed)
check "installed --version is the build's" [ "$("$installed" --version)" = "$("$korviden" --version)" ]
version=$("$installed" --version | tr -d '\r' | sed -n 's/.*(korviden \(.*\))$/\1/p')
check "the changelog's top entry is version ${version:-?}" \
  [ "$(grep -m1 '^## ' "$prefix/share/doc/korviden/CHANGELOG.md")" = \
  "$(grep -m1 "^## $version (....-..-..)\$" "$root/CHANGELOG.md")" ]

runs_like_the_build "$installed" installed

# The sample configuration is the demo BBS's: it gives the same headers.
make_demo "$sample_bbs" "$work/sample"
rm "$work/sample/PELLMORE.CFG"
cp "$prefix/share/doc/korviden/pellmore.cfg.example" "$work/sample/"
run_quiet "$installed" "$work/sample" pellmore.cfg.example
check "the sample configuration is read" [ $? = 0 ]
check "the sample configuration gives the demo's headers" same_headers "$work/reference" "$work/sample"

finish
