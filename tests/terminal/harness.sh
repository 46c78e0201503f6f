# Sourced by the terminal tests: the tally of checks, waiting, and the tmux
# servers of the runs, killed (and their socket files removed) at the end.
# The sourcing script sets $work, a directory kept when a check failed.

servers=()  # tmux socket names, each with the path of its socket file
passed=0
failed=0

# Extra cleanup of the sourcing script, run before $work goes.
before_cleanup() { :; }

cleanup() {
  local server
  for server in "${servers[@]}"; do
    tmux -L "${server%%:*}" kill-server 2>/dev/null
    rm -f "${server#*:}"  # tmux leaves it behind
  done
  before_cleanup
  if [ "$failed" -gt 0 ]; then
    echo "the runs' files and captures are kept in $work"
  else
    rm -rf "$work"
  fi
}
trap cleanup EXIT
trap 'exit 130' INT TERM

pass() { passed=$((passed + 1)); }
fail() {  # fail NAME [DETAIL]
  failed=$((failed + 1))
  echo "FAILED: $1"
  [ $# -gt 1 ] && echo "  $2"
}
# check NAME COMMAND...: the command's own output explains a failure; it is
# left in $output (empty after a pass).
check() {
  local name=$1
  shift
  if output=$("$@" 2>&1); then
    pass
    output=
  else
    fail "$name"
    [ -n "$output" ] || output="(no detail)"
    printf '%s\n' "$output"
  fi
}
expect() {  # expect NAME WANTED GOT
  if [ "$2" = "$3" ]; then pass; else fail "$1" "expected '$2', got '$3'"; fi
}

now_ms() { date +%s%3N; }

# wait_until MILLISECONDS COMMAND...: polls the command every 20 ms.
wait_until() {
  local deadline=$(($(now_ms) + $1))
  shift
  until "$@"; do
    [ "$(now_ms)" -ge "$deadline" ] && return 1
    sleep 0.02
  done
}

# The tally as the last line, and the status: 0 when nothing failed.
finish() {
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}
