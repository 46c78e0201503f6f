#!/usr/bin/env bash
# Runs one command in an 80x25 tmux pane of its own (a terminal, which wine's
# console needs), and ends with the command's exit status once it has
# ended; its standard output is shown here. Standard error stays on the
# terminal: wine shows the console there only when standard output or error
# is one. Without tmux (or the command) nothing is run: status 77, a skip.
# Usage: in_terminal.sh COMMAND [ARGUMENTS...]
set -u
for tool in tmux "$1"; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian: apt-get install ${tool##*/})"
    exit 77
  fi
done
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
