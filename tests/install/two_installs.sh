#!/usr/bin/env bash
# Two `cmake --install` of one build at once, into prefixes of their own,
# each install the page that names its own prefix. The first is held by
# strace (stopped at its first look at where its page goes, after its page
# was written) while the second installs wholly; then it goes on.
# Skipped without strace, or where strace may not trace.
# Usage: two_installs.sh CMAKE BUILD_DIR
. "$(dirname "$0")/common.sh"
. "$root/scripts/packages.sh"
need_tools strace
need_ptrace
cmake=$1
build=$2

page() { echo "$work/$1/share/man/man1/korviden.1"; }
# strace says so when the first install has stopped.
held() { grep -qs -- '--- stopped by SIGSTOP ---' "$work/first.trace"; }

strace -f -qq -o "$work/first.trace" -P "$(page first)" -e trace=%%stat \
  -e inject=%%stat:signal=SIGSTOP:when=1 \
  "$cmake" --install "$build" --prefix "$work/first" >"$work/first.log" 2>&1 &
tracer=$!
for ((i = 0; i < 600; i++)); do
  held && break
  sleep 0.05
done
check "the first install is held before its page is installed" held
read -r first _ < <(cat /proc/"$tracer"/task/*/children 2>/dev/null)
"$cmake" --install "$build" --prefix "$work/second" >"$work/second.log" 2>&1
check "the second install succeeds" [ $? = 0 ]
# Each look at the page's place may stop it again: it is let go until it ends.
while kill -0 "$tracer" 2>/dev/null; do
  kill -CONT "$first" 2>/dev/null
  sleep 0.05
done
wait "$tracer"
check "the first install succeeds" [ $? = 0 ]
for name in first second; do
  check "the $name install's page names its own programs" \
    grep -qx "\.ds bindir $work/$name/bin" "$(page $name)"
done

finish
