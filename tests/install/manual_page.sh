#!/usr/bin/env bash
# The manual page against the program: its OPTIONS and the usage text name
# the same options (every other option on the page is answered at once by
# the program), its CONFIGURATION FILE section covers each of the 22 lines
# once, every message of the program and every DOS file-error number is on
# the page, and the lines that real failing runs write to standard error
# each have their form on the page (and every form on the page is met by
# one of the runs). With "render", only that groff formats it without a
# warning (skipped without groff, Debian package groff-base); with "lint",
# only that mandoc finds nothing to say about it (skipped without mandoc).
# Both readings of the page, Linux's and Windows', are formatted and
# linted; "render" also checks that the Linux reading tells nothing of
# Windows, and that the page installed into a prefix names that prefix's
# program in its cron line and only files the installation has.
# Usage: manual_page.sh KORVIDEN SAMPLE_BBS | manual_page.sh render CMAKE BUILD_DIR |
#        manual_page.sh lint
. "$(dirname "$0")/common.sh"
page=$root/doc/korviden.1

# reading N: the page's text for Linux (0) or for Windows (1), as the
# Windows zip's korviden.txt is made.
reading() { sed "s/^\.nr windows 0\$/.nr windows $1/" "${2:-$page}"; }

if [ "$1" = render ]; then
  command -v groff >/dev/null || skip "groff is missing (Debian: apt-get install groff-base)"
  for windows in 0 1; do
    warnings=$(reading $windows | groff -man -ww -z 2>&1)
    check "groff -man -ww -z prints no warning (windows $windows)" [ -z "$warnings" ]
    [ -z "$warnings" ] || echo "$warnings" >&2
  done
  # Wide lines, so that no path is broken.
  formatted() { groff -man -Tascii -P -cbou -rLL=250n 2>/dev/null | sed 's/  */ /g'; }
  reading 0 | formatted >"$work/linux.txt"
  for word in schtasks %ERRORLEVEL% 'Task Scheduler' korviden.exe STATUS_CONTROL_C_EXIT; do
    check "the Linux reading does not tell: $word" [ -z "$(grep -F -- "$word" "$work/linux.txt")" ]
  done
  # Installed into a prefix of its own, the page names that prefix's files:
  # the cron line the program, SEE ALSO the documentation.
  cmake=$2
  build=$3
  prefix=$work/prefix
  "$cmake" --install "$build" --prefix "$prefix" >"$work/install.log" 2>&1
  check "cmake --install succeeds" [ $? = 0 ]
  formatted <"$prefix/share/man/man1/korviden.1" >"$work/installed.txt"
  check "the cron line runs the installed program" \
    grep -qF "KORVIDEN_DRIVE_C=/srv/bbs $prefix/bin/korviden pellmore -q >/dev/null" "$work/installed.txt"
  paths=$(grep -oE "$prefix/[^ ,;)]*" "$work/installed.txt" | sed 's/[.]$//' | sort -u)
  check "the page names the installation's documentation" grep -q "/pellmore.cfg.example$" <<<"$paths"
  for path in $paths; do
    check "the page's $path exists" [ -e "$path" ]
  done
  check "the page names no path of another installation" \
    [ -z "$(grep -E '(^| )/usr/(local/)?(bin|share/doc)/korviden' "$work/installed.txt")" ]
  finish
  exit
fi
if [ "$1" = lint ]; then
  command -v mandoc >/dev/null || skip "mandoc is missing (Debian: apt-get install mandoc)"
  for windows in 0 1; do
    warnings=$(reading $windows | mandoc -Tlint 2>&1)
    check "mandoc -Tlint prints nothing (windows $windows)" [ -z "$warnings" ]
    [ -z "$warnings" ] || echo "$warnings" >&2
  done
  finish
  exit
fi
korviden=$(realpath "$1")
sample_bbs=$(realpath "$2")

# The text of a roff line: no macro name, fonts, quotes or escapes.
plain() {
  sed -e 's/^\.[A-Z]* *//' -e 's/\\f[BIRP]//g' -e 's/\\-/-/g' -e 's/\\e/\\/g' \
    -e 's/\\&//g' -e 's/\\(aq/'"'"'/g' -e 's/"//g'
}
# The source lines of section NAME.
section() {
  awk -v name="$1" '/^\.SH / {on = ($0 == ".SH " name || $0 == ".SH \"" name "\"")} on' "$page"
}
# The tags of section NAME's .TP paragraphs, one a line.
tags() {
  section "$1" | awk 'tag {print; tag = 0} /^\.TP/ {tag = 1}' | plain
}

# --- OPTIONS and the usage text -------------------------------------------
"$korviden" --help | tr -d '\r' >"$work/help"
check "--help points to the manual page" grep -q 'korviden(1)' "$work/help"
check "the page is korviden(1)" grep -q '^\.TH KORVIDEN 1 ' "$page"
# The .TH line: the program's version and the date of its changelog entry.
version=$("$korviden" --version | tr -d '\r' | sed -n 's/.*(korviden \(.*\))$/\1/p')
date=$(sed -n "s/^## $version (\(.*\))\$/\1/p" "$root/CHANGELOG.md")
check "the page's .TH has version $version and its date (${date:-none})" \
  grep -qx ".TH KORVIDEN 1 $date \"korviden $version\" \"User Commands\"" "$page"
# The usage lines that explain an option: "<configfile> ...", "-q ...".
usage_options=$(grep -E '^(<[a-z]+>|-[a-z]|--[a-z]+=FILE) ' "$work/help" | awk '{print $1}' | tr -d '<>')
check "the usage text explains options" [ -n "$usage_options" ]
tags OPTIONS | sed -e 's/( *nothing *)/(nothing)/' -e 's/,/ /g' >"$work/option_tags"
for option in $usage_options; do
  check "usage option $option is in OPTIONS" grep -qw -- "$option" "$work/option_tags"
done
# A tag that names no option of the usage text is a request the program
# answers at once with status 0, on standard output.
while read -r -a words; do
  in_usage=no
  for word in "${words[@]}"; do
    grep -qxF -- "$word" <<<"$usage_options" && in_usage=yes
  done
  [ $in_usage = yes ] && continue
  for word in "${words[@]}"; do
    arguments=("$word")
    [ "$word" = "(nothing)" ] && arguments=()
    (cd "$work" && timeout 5 "$korviden" "${arguments[@]}" </dev/null >"$work/answer" 2>&1)
    status=$?
    check "OPTIONS entry $word is answered with status 0" [ $status = 0 ]
    check "OPTIONS entry $word is answered on standard output" [ -s "$work/answer" ]
  done
done <"$work/option_tags"
usage_line=$(grep '^Usage: KORVIDEN ' "$work/help" | sed -e 's/^Usage: KORVIDEN //' -e 's/[<>]//g')
synopsis=$(section SYNOPSIS | grep -v '^\.SH' | plain | tr '\n' ' ' | sed -e 's/\[ /[/g' -e 's/ \]/]/g')
check "SYNOPSIS shows the usage line ($usage_line)" grep -qF -- "korviden $usage_line" <<<"$synopsis"

# --- Every configuration line once ------------------------------------------
tags "CONFIGURATION FILE" | grep '^Lines\? ' >"$work/line_tags"
covered=$(awk '
  /^Line [0-9]+$/ {print $2}
  /^Lines [0-9]+ (to|and) [0-9]+$/ {
    if ($3 == "and") {print $2; print $4} else for (n = $2; n <= $4; n++) print n
  }' "$work/line_tags" | sort -n | tr '\n' ' ')
check "CONFIGURATION FILE covers lines 1 to 22 once each ($covered)" \
  [ "$covered" = "$(seq 1 22 | tr '\n' ' ')" ]

# --- Every message and error number -----------------------------------------
plain <"$page" >"$work/page.txt"
messages=$(awk '/kErrorMessages = \{/ {on = 1; next} on && /^\};/ {on = 0} on' \
  "$root/src/run/error_exits.cpp" | sed -n 's/^ *"\(.*\)",$/\1/p' | grep -v '^UNDEFINED ERROR$')
check "the error messages are found in the source" [ "$(wc -l <<<"$messages")" = 5 ]
while read -r message; do
  check "DIAGNOSTICS shows >> $message <<" grep -qF ">> $message <<" "$work/page.txt"
done <<<"$messages"
for file in MAKEWILD.DAT FILEAREA.DAT; do
  check "DIAGNOSTICS shows $file not located" \
    grep -qF "ERROR! - $file could not be located!" "$work/page.txt"
done
check "DIAGNOSTICS shows the access-error line" \
  grep -qF "<< Line 0 , error n on accessing file >>" "$work/page.txt"
source_numbers=$(sed -n 's/^inline constexpr DosError k[A-Za-z]*{\([0-9]\+\)}.*/\1/p' \
  "$root/src/platform/platform.h" | sort -n | tr '\n' ' ')
page_numbers=$(section DIAGNOSTICS | awk '/^\.TP 5/ {on = 1} on && /^\.RE/ {on = 0}
  on && /^\.B [0-9]+$/ {print $2}' | sort -n | tr '\n' ' ')
check "the page's DOS error numbers are the program's ($source_numbers)" \
  [ -n "$source_numbers" -a "$page_numbers" = "$source_numbers" ]

# --- The standard-error lines of real runs against the page's forms --------
# A form is a tag of "On standard error": bold text is literal, italics a
# part filled in.
section DIAGNOSTICS | awk '/^\.SS On standard error/ {on = 1; next} /^\.S[SH]/ {on = 0}
  on && /^\.B korviden: / {print}' >"$work/form_lines"
while read -r line; do
  sed -e 's/^\.B //' -e 's/\\(dq/"/g' -e 's/\\-/-/g' -e 's/\\fI[^\\]*\\f[BRP]/@@/g' \
    -e 's/\\fI.*$/@@/' -e 's/\\f[BRP]//g' -e 's/[][\.*^$?+(){}|/]/\\&/g' -e 's/@@/.+/g' \
    -e 's/^/^/' -e 's/$/$/' <<<"$line"
done <"$work/form_lines" >"$work/forms"
check "the page has the standard-error forms" [ "$(wc -l <"$work/forms")" -ge 12 ]

bbs=$work/diagnosed
make_demo "$sample_bbs" "$bbs"
in_bbs() {  # in_bbs WORD...: a run in the demo BBS, its standard error kept
  (cd "$bbs" && KORVIDEN_DRIVE_C="$bbs" timeout 20 "$korviden" "$@" </dev/null >/dev/null \
    2>>"$work/stderr")
}
: >"$work/stderr"
in_bbs a b c
in_bbs -q -q
in_bbs -q
in_bbs nosuch -q
in_bbs 'F:\PELLMORE.CFG' -q
head -5 "$bbs/PELLMORE.CFG" >"$bbs/SHORT.CFG"
in_bbs short -q
sed 's/^C:\\BBS\\\r$/E:\\BBS\\\r/' "$bbs/PELLMORE.CFG" >"$bbs/ONE.CFG"
in_bbs one -q
sed 's/^C:\\BBS\\\r$/C:\\NOWHERE\\\r/' "$bbs/PELLMORE.CFG" >"$bbs/TWO.CFG"
in_bbs two -q
mv "$bbs/BBS/FILEDB/ALLFILES.DAT" "$work/"
in_bbs pellmore -q
mv "$work/ALLFILES.DAT" "$bbs/BBS/FILEDB/"
mv "$bbs/BBS/FILEAREA.DAT" "$work/"
in_bbs pellmore -q
mv "$work/FILEAREA.DAT" "$bbs/BBS/"
# A name cut at "/" on the command line.
in_bbs "$bbs/PELLMORE.CFG" -q
# The configuration's plain mistakes, one line changed each (the file's
# lines end in CR LF): a line of 70,000 bytes, line 7 without its keyword,
# with the keyword moved, a list of 103 items, a path on a yes/no line.
with_line() {  # with_line N TEXT NAME: the demo's configuration, line N changed
  awk -v n="$1" -v text="$2" 'NR == n {print text "\r"; next} {print}' "$bbs/PELLMORE.CFG" \
    >"$bbs/$3.CFG"
}
with_line 3 "$(head -c 70000 /dev/zero | tr '\0' x)" long
in_bbs long -q
with_line 7 "SYSOP 9" nokey
in_bbs nokey -q
with_line 7 "  INCLUDE 1-5" moved
in_bbs moved -q
with_line 22 "$(seq -s, 1 103)" many
in_bbs many -q
with_line 16 'C:\PELLMORE\NOLIST.TXT' shifted
in_bbs shifted -q
# Line 7's items that name no area, among the demo's 8: a reversed range,
# area 0, an area above the count; a number beyond any area.
with_line 7 "INCLUDE 5-3,0,9" noarea
in_bbs noarea -q
with_line 7 "INCLUDE 99999999999999999999999" beyond
in_bbs beyond -q
# A second run while another holds the directory's lock (flock(1) holds it
# the same way).
if command -v flock >/dev/null; then
  flock "$bbs/KORVIDEN.LCK" sh -c "cd '$bbs' && KORVIDEN_DRIVE_C='$bbs' '$korviden' pellmore -q \
    </dev/null >/dev/null 2>>'$work/stderr'"
else
  echo "note: flock(1) is missing (Debian package util-linux); the second run's line is not met"
  flock_missing=yes
fi
# FILEAREA.DAT of one record, ALLFILES.DAT of none.
cp "$bbs/BBS/FILEAREA.DAT" "$bbs/BBS/FILEDB/ALLFILES.DAT" "$work/"
truncate -s 119 "$bbs/BBS/FILEAREA.DAT"
in_bbs pellmore -q
: >"$bbs/BBS/FILEDB/ALLFILES.DAT"
in_bbs pellmore -q
cp "$work/FILEAREA.DAT" "$bbs/BBS/"
cp "$work/ALLFILES.DAT" "$bbs/BBS/FILEDB/"
# The warnings: an unknown date layout, a record of no area, and a database
# that promises more records than it holds.
sed -e 's/^date-format .*/date-format DD.MM.YY/' -e 's/^node 1$/node 1\nrecords 99/' \
  "$root/samples/pellmore.bbs" >"$work/warned.bbs"
echo 'file area=99 name=STRAY.ZIP size=1' >>"$work/warned.bbs"
rm -rf "$bbs" && "$sample_bbs" "$work/warned.bbs" "$bbs" >/dev/null
in_bbs pellmore -q
# A negative area count: no record belongs to an area.
sed 's/^node 1$/node 1\narea-count -3/' "$root/samples/pellmore.bbs" >"$work/negative.bbs"
rm -rf "$bbs" && "$sample_bbs" "$work/negative.bbs" "$bbs" >/dev/null
in_bbs pellmore -q
rm -rf "$bbs" && "$sample_bbs" "$work/warned.bbs" "$bbs" >/dev/null
# Standard output that cannot be written; old files that cannot be deleted
# (a directory under the name of area 4's header and of area 7's header in
# the making: the demo writes neither).
(cd "$bbs" && "$korviden" --help </dev/null >/dev/full 2>>"$work/stderr")
# The long options given wrongly, and an output that cannot be written.
in_bbs --jsn=areas.json pellmore -q
in_bbs --json pellmore -q
in_bbs --html=a.html --html=b.html pellmore -q
in_bbs --json=a.json --help
in_bbs --version=1
in_bbs --json=nowhere/areas.json pellmore -q
mkdir "$bbs/4.HDR" "$bbs/7.HD\$"
in_bbs pellmore -q
rmdir "$bbs/4.HDR" "$bbs/7.HD\$"
# Insufficient memory: more areas than a small address-space limit allows,
# where such a limit lets the program start (not under AddressSanitizer).
unmet_ok="cannot read configuration file"  # a read failing after the open: no healthy disk does it
[ -n "${flock_missing:-}" ] && unmet_ok="$unmet_ok|another run is writing the headers"
# Memory running out during a run, and a failure inside the program: the
# crash tests meet the first under address-space limits; nothing meets the
# second on purpose.
unmet_ok="$unmet_ok|refused an allocation|insufficient memory[$]$|internal error"
# A header directory that cannot be listed: the fault tests meet it
# (unread_directories.sh), as root only without the capabilities to list it.
unmet_ok="$unmet_ok|cannot read the directory of the headers"
areas=$( (ulimit -v 8000 && "$korviden" </dev/null 2>/dev/null) | tr -d '\r' |
  sed -n 's/.*a max\. of \([0-9]*\) file.*/\1/p')
if [ -n "$areas" ] && [ "$areas" -lt 22000 ]; then
  sed "s/^node 1\$/node 1\narea-count $((areas + 10000))/" "$root/samples/pellmore.bbs" \
    >"$work/big.bbs"
  rm -rf "$bbs" && "$sample_bbs" "$work/big.bbs" "$bbs" >/dev/null
  (ulimit -v 8000 && in_bbs pellmore -q)
else
  echo "note: no address-space limit lets the program start here; the memory line is not met"
  unmet_ok="$unmet_ok|insufficient memory"
fi

check "the runs wrote standard-error lines" [ "$(wc -l <"$work/stderr")" -ge 12 ]
while read -r line; do
  check "on the page: $line" grep -qEx -f "$work/forms" <<<"$line"
done <"$work/stderr"
while read -r form; do
  grep -qE "$form" "$work/stderr" && continue
  check "met by a run or exempt: $form" grep -qE "$unmet_ok" <<<"$form"
done <"$work/forms"

finish
