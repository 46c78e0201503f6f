#!/usr/bin/env bash
# The manual page against the program: its OPTIONS and the usage text name
# the same options (every other option on the page is answered at once by
# the program), its CONFIGURATION FILE section covers each of the 22 lines
# once, and every message of the program and every DOS file-error number is
# on the page. With "render", only that groff formats it without a warning
# (skipped without groff, Debian package groff-base).
# Usage: manual_page.sh KORVIDEN | manual_page.sh render
. "$(dirname "$0")/common.sh"
page=$root/doc/korviden.1

if [ "$1" = render ]; then
  command -v groff >/dev/null || skip "groff is missing (Debian: apt-get install groff-base)"
  warnings=$(groff -man -ww -z "$page" 2>&1)
  check "groff -man -ww -z prints no warning" [ -z "$warnings" ]
  [ -z "$warnings" ] || echo "$warnings" >&2
  finish
  exit
fi
korviden=$(realpath "$1")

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
"$korviden" --help >"$work/help"
check "--help points to the manual page" grep -q 'korviden(1)' "$work/help"
check "the page is korviden(1)" grep -q '^\.TH KORVIDEN 1 ' "$page"
# The usage lines that explain an option: "<configfile> ...", "-q ...".
usage_options=$(grep -E '^(<[a-z]+>|-[a-z]) ' "$work/help" | awk '{print $1}' | tr -d '<>')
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

finish
