#!/usr/bin/env bash
# Lists the tests of a ctest run that were skipped, each with its reason:
# ctest names them only in its summary and keeps their output in its log.
# The reason is what the test said of its skip: a "SKIP" line (the script
# tests, the emulated builds), or GoogleTest's message after "Skipped";
# else its last line.
# Usage: skipped.sh CTEST_OUTPUT BUILD_DIR
set -euo pipefail
output=$1
log=$2/Testing/Temporary/LastTest.log
names=$(sed -n '/^The following tests did not run:/,/^[^[:space:]]/p' "$output" |
  sed -n 's/^[[:space:]]*[0-9]* - \(.*\) (Skipped)$/\1/p')
[ -n "$names" ] || exit 0
echo "Skipped tests ($(wc -l <<<"$names")), and why:"
while read -r name; do
  reason=$(awk -v name="$name" '
    $0 ~ /^[0-9]+\/[0-9]+ Test: / && substr($0, index($0, ": ") + 2) == name {on = 1; next}
    on && /^<end of output>$/ {exit}
    on && out {lines[++n] = $0; if ($0 ~ /^SKIP/) skip = $0; if (after) {gtest = $0; after = 0}
               if ($0 ~ /: Skipped$/) after = 1}
    on && /^Output:$/ {getline; out = 1}
    END {if (skip != "") print skip; else if (gtest != "") print gtest; else if (n) print lines[n]}' "$log")
  printf '  %s: %s\n' "$name" "${reason:-(no reason given)}"
done <<<"$names"
