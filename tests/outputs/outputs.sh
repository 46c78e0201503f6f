#!/usr/bin/env bash
# Runs of the built program with --json=FILE and --html=FILE on real files:
# the demo's outputs byte for byte (samples/pellmore-outputs), everything
# else as without them, and the command lines and paths refused before the
# scan (status 1, one line on standard error, no file written, no header
# touched).
# Usage: outputs.sh KORVIDEN SAMPLE_BBS
set -u
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")
root=$(cd "$(dirname "$0")/../.." && pwd)
. "$root/tests/tally.sh"

bbs=$work/bbs
"$sample_bbs" "$root/samples/pellmore.bbs" "$bbs" >/dev/null
run() {  # run DIR ARGUMENT...: status, $work/out, $work/err
  local dir=$1
  shift
  (cd "$dir" && KORVIDEN_DRIVE_C="$dir" "$korviden" "$@" </dev/null >"$work/out" 2>"$work/err")
  status=$?
}
listing() {  # listing DIR: every file below DIR with its checksum
  (cd "$1" && find . -type f -exec md5sum {} + | sort)
}

# The demo without the outputs, then with them: the same standard output,
# standard error and headers; the outputs are the known ones.
plain=$work/plain
cp -r "$bbs" "$plain"
run "$plain" pellmore -q
cp "$work/out" "$work/plain.out"
cp -r "$bbs" "$work/with"
mkdir "$work/with/web"
run "$work/with" --json=areas.json --html=web/areas.html pellmore -q
check "with both outputs: exit 0" [ "$status" = 0 ]
check "with both outputs: the same standard output" cmp -s "$work/out" "$work/plain.out"
check "with both outputs: nothing on standard error" [ ! -s "$work/err" ]
for n in 1 2 3 5 6 8; do
  check "with both outputs: $n.HDR as without" cmp -s "$work/with/$n.HDR" "$plain/$n.HDR"
done
check "the demo's JSON is the known one" cmp "$root/samples/pellmore-outputs/areas.json" "$work/with/areas.json"
check "the demo's page is the known one" cmp "$root/samples/pellmore-outputs/areas.html" "$work/with/web/areas.html"
check "no temporary file left" [ -z "$(find "$work/with" -name '*.tmp')" ]
# Screen mode as from cron (no terminal): the same again.
cp -r "$bbs" "$work/screen"
(cd "$work/screen" && KORVIDEN_DRIVE_C="$work/screen" setsid -w "$korviden" --json=/dev/null/x pellmore \
  </dev/null >/dev/null 2>"$work/err")
check "a path under a file is refused in screen mode too" [ $? = 1 ]
run "$work/screen" --html="$work/screen/page.html" pellmore
check "screen mode with the page: exit 0" [ "$status" = 0 ]
check "screen mode with the page: the known page" \
  cmp -s "$root/samples/pellmore-outputs/areas.html" "$work/screen/page.html"

# The README's command as written there, in a folder laid out as the
# repository's after the demo; and the README's document is the demo's.
readme_block() {  # readme_block LEAD: the fenced block after the line that starts with LEAD
  awk -v lead="$1" 'index($0, lead) == 1 {f = 1; next} f && /^```/ {if (n++) exit; next} f && n' \
    "$root/README.md"
}
mkdir -p "$work/repository/build"
ln -s "$korviden" "$work/repository/build/korviden"
cp -r "$bbs" "$work/repository/demo"
readme_block 'After the demo (`bash scripts/demo.sh`)' >"$work/readme.sh"
check "the README has the command" [ -s "$work/readme.sh" ]
(cd "$work/repository" && bash -e "$work/readme.sh" </dev/null >/dev/null 2>&1)
check "the README's command runs" [ $? = 0 ]
check "the README's command writes the known JSON" \
  cmp -s "$root/samples/pellmore-outputs/areas.json" "$work/repository/demo/areas.json"
check "the README's command writes the known page" \
  cmp -s "$root/samples/pellmore-outputs/areas.html" "$work/repository/demo/areas.html"
readme_block 'The demo'"'"'s document' >"$work/readme.json"
check "the README shows the demo's document" cmp -s "$work/readme.json" "$root/samples/pellmore-outputs/areas.json"

# Command lines refused at once: nothing read, nothing written.
options=$work/options
cp -r "$bbs" "$options"
before=$(listing "$options")
while IFS='|' read -r words message; do
  # shellcheck disable=SC2086
  run "$options" $words
  check "\"$words\": exit 1" [ "$status" = 1 ]
  check "\"$words\": $message" [ "$(cat "$work/err")" = "korviden: $message; see korviden --help" ]
  check "\"$words\": nothing on standard output" [ ! -s "$work/out" ]
  check "\"$words\": no file written" [ "$(listing "$options")" = "$before" ]
done <<'CASES'
--jsn=areas.json pellmore -q|unknown option --jsn
--json pellmore -q|option --json needs a file: --json=FILE
--html= pellmore -q|option --html needs a file: --html=FILE
--json=a.json --json=b.json pellmore -q|option --json given twice
--help pellmore|option --help stands alone
--json=a.json --version|option --version stands alone
CASES

# Paths refused before the scan: status 1, the path and the reason on
# standard error, the old headers and files as they were.
paths=$work/paths
cp -r "$bbs" "$paths"
(cd "$paths" && KORVIDEN_DRIVE_C="$paths" "$korviden" pellmore -q >/dev/null 2>&1)
mkdir "$paths/web"
echo old >"$paths/web/old.json"
ln -s old.json "$paths/web/link.json"
ln "$paths/web/old.json" "$paths/web/hard.json"
# Not a plain file, in a directory anyone running the tests may write (a
# device's, /dev, is root's alone: anyone else is told "Permission denied").
mkfifo "$paths/web/fifo"
before=$(listing "$paths")
while IFS='|' read -r words message; do
  # shellcheck disable=SC2086
  run "$paths" $words pellmore -q
  check "$words: exit 1" [ "$status" = 1 ]
  check "$words: $message" [ "$(cat "$work/err")" = "korviden: $message" ]
  check "$words: nothing written, no header touched" [ "$(listing "$paths")" = "$before" ]
done <<CASES
--json=missing/areas.json|cannot write the --json file: missing/areas.json: No such file or directory
--html=web|cannot write the --html file: web: Is a directory
--json=web/fifo|cannot write the --json file: web/fifo: that is not a plain file; name another
--html=BBS/FILEAREA.DAT|cannot write the --html file: BBS/FILEAREA.DAT: that is FILEAREA.DAT, which is only read; name another file
--json=$paths/BBS/../PELLMORE.CFG|cannot write the --json file: $paths/BBS/../PELLMORE.CFG: that is the configuration file, which is only read; name another file
--json=web/old.json/x|cannot write the --json file: web/old.json/x: Not a directory
--json=2.hdr|cannot write the --json file: 2.hdr: that is a header's name (area 2); name another file
--html=8.HD\$|cannot write the --html file: 8.HD\$: that is a header's name (area 8); name another file
--json=$paths/3.Hdr|cannot write the --json file: $paths/3.Hdr: that is a header's name (area 3); name another file
--json=web/old.json --html=./web/old.json|cannot write the --html file: ./web/old.json: the --json file is the same file; name another
--json=web/old.json --html=web/link.json|cannot write the --html file: web/link.json: the --json file is the same file; name another
--json=web/hard.json --html=web/old.json|cannot write the --html file: web/old.json: the --json file is the same file; name another
--json=web/new.json --html=web/../web/new.json|cannot write the --html file: web/../web/new.json: the --json file is the same file; name another
CASES
run "$paths" --json=9.HDR --html=web/1.hdr pellmore -q
check "9.HDR beyond the 8 areas and 1.hdr elsewhere are free" [ "$status" = 0 ]

# A directory the run may not write to: checked as the run's own user
# (root writes anywhere but on a read-only mount), so the run is made as
# nobody when the test runs as root.
locked=$(mktemp -d "${TMPDIR:-/tmp}/korviden-locked.XXXXXX")
at_cleanup "chmod -R u+w '$locked'; rm -rf '$locked'"
cp -r "$bbs/." "$locked/"
mkdir "$locked/ro"
chmod 755 "$locked"
chmod 555 "$locked/ro"
as_user=()
if [ "$(id -u)" = 0 ]; then
  command -v setpriv >/dev/null && as_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi
if [ "$(id -u)" != 0 ] || [ ${#as_user[@]} -gt 0 ]; then
  chmod -R a+rX "$locked"
  (cd "$locked" && KORVIDEN_DRIVE_C="$locked" "${as_user[@]}" "$korviden" --json=ro/a.json pellmore -q \
    </dev/null >/dev/null 2>"$work/err")
  status=$?
  check "an unwritable directory: exit 1" [ "$status" = 1 ]
  check "an unwritable directory: the reason" \
    [ "$(cat "$work/err")" = "korviden: cannot write the --json file: ro/a.json: Permission denied" ]
  check "an unwritable directory: no header written" [ ! -e "$locked/1.HDR" ]
else
  echo "note: the unwritable directory is not tried: root without setpriv writes anywhere"
fi

finish
