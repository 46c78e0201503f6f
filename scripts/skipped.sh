#!/usr/bin/env bash
# Lists the tests of a ctest run that were skipped, each with its reason,
# from the record ctest wrote with --output-junit FILE. The reason is what
# the test said of its skip: a "SKIP" line (the script tests, the emulated
# builds), or GoogleTest's message after "Skipped"; else its last line.
# Usage: skipped.sh JUNIT_FILE
set -euo pipefail
awk '
  function text(s) {
    gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s); gsub(/&quot;/, "\"", s)
    gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  function close_case() {
    if (skipped) {
      reason = skip != "" ? skip : gtest != "" ? gtest : last
      names[++n] = name; reasons[n] = reason != "" ? reason : "(no reason given)"
    }
    name = ""; skipped = 0; out = 0; skip = gtest = last = ""; after = 0
  }
  /<testcase / {
    close_case()
    name = $0; sub(/.*<testcase name="/, "", name); sub(/".*/, "", name); name = text(name)
  }
  /<skipped / { skipped = 1 }
  /<system-out>/ { out = 1; sub(/.*<system-out>/, "") }
  out {
    line = $0; ended = sub(/<\/system-out>.*/, "", line); line = text(line)
    if (line != "") {
      if (after) { gtest = line; after = 0 }
      if (line ~ /^SKIP/ && skip == "") skip = line
      if (line ~ /: Skipped$/) after = 1
      last = line
    }
    if (ended) out = 0
  }
  /<\/testcase>/ { close_case() }
  END {
    if (n == 0) exit
    printf "Skipped tests (%d), and why:\n", n
    for (i = 1; i <= n; i++) printf "  %s: %s\n", names[i], reasons[i]
  }' "$1"
