#!/usr/bin/env bash
# Runs one program in a tmux pane for run_tests.sh and leaves what the test
# looks at in DIR:
#   stty.before, stty.after  `stty -g` of the pane's terminal around the run
#   pid                      the program's process id, once it has started
#   status                   once it has ended: how it ended, "exit N" or
#                            "signal NAME" (a shell would say 128 + n)
#   stdout, stderr           its output, when OUTPUT is "files"; with
#                            "terminal" both go to the pane
# After the run nothing is written to the pane until DIR/go appears; then
# the word "after" is written at the cursor (to show which attributes a
# shell's text gets now) and DIR/marked appears.
# Usage: in_pane.sh DIR OUTPUT PROGRAM [ARGUMENTS...]
dir=$1
output=$2
shift 2

# Handlers, not ignored signals: the program must get the default
# dispositions, while the shell and the waiter live on to tell how it ended.
trap : INT QUIT TERM
trap 'hungUp=1' HUP
hungUp=0
# The shell's own messages go to a file, not the pane.
exec 3>&2 2>"$dir/shell.stderr"

# The waiter starts the program, writes its process id and then how it
# ended, which a shell's $? leaves open (130 may be an exit status too).
waiter='
import os, signal, subprocess, sys
directory, program = sys.argv[1], sys.argv[2:]
for number in (signal.SIGINT, signal.SIGQUIT, signal.SIGTERM, signal.SIGHUP):
    signal.signal(number, lambda *unused: None)
child = subprocess.Popen(program)
def publish(name, text):
    with open(os.path.join(directory, name + ".new"), "w") as f:
        f.write(text + "\n")
    os.rename(os.path.join(directory, name + ".new"), os.path.join(directory, name))
publish("pid", str(child.pid))
code = child.wait()
ending = "exit %d" % code if code >= 0 else "signal " + signal.Signals(-code).name[3:]
publish("ending", ending)
'

stty -g >"$dir/stty.before"
if [ "$output" = files ]; then
  python3 -c "$waiter" "$dir" "$@" >"$dir/stdout" 2>"$dir/stderr"
else
  python3 -c "$waiter" "$dir" "$@" 2>&3
fi
trap - INT QUIT TERM HUP
[ "$hungUp" = 1 ] && exit 1  # the pane is gone
stty -g >"$dir/stty.after"
[ -e "$dir/ending" ] || echo "no ending: the waiter failed" >"$dir/ending"
mv "$dir/ending" "$dir/status"

for ((i = 0; i < 600; i++)); do
  [ -e "$dir/go" ] && break
  sleep 0.05
done
printf after
touch "$dir/marked"
exec sleep 60
