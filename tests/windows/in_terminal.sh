#!/usr/bin/env bash
# Runs one command in an 80x25 tmux pane of its own (a terminal, which wine's
# console needs), and ends with the command's exit status once it has
# ended; its standard output is shown here. Standard error stays on the
# terminal: wine shows the console there only when standard output or error
# is one. Without tmux the command is not run and a note says so.
# Usage: in_terminal.sh COMMAND [ARGUMENTS...]
set -u
if ! command -v tmux >/dev/null; then
  echo "note: tmux is not installed, the console tests are skipped (Debian: apt-get install tmux)"
  exit 0
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/korviden-console.XXXXXX")
socket=korviden-console-$$
cleanup() {
  tmux -L "$socket" kill-server 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
printf '%q ' "$@" >"$work/command"
unset TMUX
tmux -L "$socket" -f /dev/null new-session -d -x 80 -y 25 \
  "bash -c '$(cat "$work/command") >$work/output; echo \$? >$work/status.new; mv $work/status.new $work/status'"
for ((i = 0; i < 1200; i++)); do
  [ -e "$work/status" ] && break
  sleep 0.1
done
cat "$work/output" 2>/dev/null
if [ ! -e "$work/status" ]; then
  echo "FAILED: the command did not end within 120 s"
  exit 1
fi
exit "$(cat "$work/status")"
