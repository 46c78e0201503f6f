#!/usr/bin/env bash
# One version, named in three places: CMake's project version (the one
# --version, the manual page and the packages carry), the top entry of
# CHANGELOG.md, and the top entry of debian/changelog, whose upstream part
# (before the Debian revision) is the project's. And the licence of
# debian/copyright is LICENSE's, word for word. Skipped in a tree without
# debian/ (the orig tarball's).
# Usage: versions.sh PROJECT_VERSION
. "$(dirname "$0")/common.sh"
project=$1
[ -d "$root/debian" ] || skip "no debian/ in this tree"

changelog_md=$(sed -n 's/^## \([^ ]*\) ([0-9]\{4\}-[0-9][0-9]-[0-9][0-9])$/\1/p' "$root/CHANGELOG.md" | head -n 1)
check "CHANGELOG.md's top entry is $project (it is ${changelog_md:-none})" [ "$changelog_md" = "$project" ]

# The first line of debian/changelog: "korviden (UPSTREAM-REVISION) SUITE...;
# KEY=VALUE, ...", any suites dpkg takes (UNRELEASED, as dch writes it,
# among them) and any revision (a local one, 1+local1, too).
top=$(head -n 1 "$root/debian/changelog")
debian=$(sed -n 's/^korviden (\([^)]*\))\( [^ ;]\+\)\+; [a-z-]\+=.*$/\1/p' <<<"$top")
check "debian/changelog's top entry is korviden's (it is \"$top\")" [ -n "$debian" ]
check "debian/changelog's top entry has a Debian revision ($debian)" [ "${debian%-*}" != "$debian" ]
upstream=${debian%-*}
upstream=${upstream#*:}  # an epoch, if one is ever given
check "debian/changelog's top entry is $project-N (it is $debian)" [ "$upstream" = "$project" ]
if command -v dpkg-parsechangelog >/dev/null; then
  check "dpkg-parsechangelog reads the same version" \
    [ "$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)" = "$debian" ]
fi

check "debian/copyright's licence text is LICENSE's" cmp -s \
  <(sed -n '/^License: Expat$/,$p' "$root/debian/copyright" | sed -n '/^ /p' | sed -e 's/^ //' -e 's/^\.$//') \
  <(sed -n '/^Permission/,$p' "$root/LICENSE")
check "debian/copyright names LICENSE's holder" \
  grep -qx "Copyright: $(sed -n 's/^Copyright (c) //p' "$root/LICENSE")" "$root/debian/copyright"

finish
