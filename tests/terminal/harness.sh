# Sourced by the terminal tests: the tally of checks (tests/tally.sh),
# waiting, and the tmux servers of the runs, killed (and their socket files
# removed) at the end. The sourcing script may set $work first.

servers=()  # tmux socket names, each with ":" and the path of its socket file, if any
. "$(dirname "${BASH_SOURCE[0]}")/../tally.sh"

kill_servers() {
  local server
  for server in "${servers[@]}"; do
    tmux -L "${server%%:*}" kill-server 2>/dev/null
    [ -z "${server#*:}" ] || rm -f "${server#*:}"  # tmux leaves it behind
  done
}
at_cleanup kill_servers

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
