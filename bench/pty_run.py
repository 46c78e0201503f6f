#!/usr/bin/env python3
"""Runs one command in a pseudo-terminal and reports how long it took.

    pty_run.py [--mark TEXT] [--timeout SECONDS] -- COMMAND [ARG...]

The command gets a new session whose controlling terminal is the slave side
of an 80 x 25 pseudo-terminal, with TERM=xterm-256color and a UTF-8 locale
(NO_COLOR removed), so it paints as on an ordinary colour terminal. The
master side is read as fast as the bytes come and only counted.

Once TEXT (default: the prompt of the credits panel) has arrived, a blank is
typed every 100 ms, which ends the program's closing countdown at the end of
its first second; before that nothing is typed.

One line of JSON goes to standard output:
    mark_seconds   start to the arrival of TEXT (null when it never came)
    total_seconds  start to the end of the command
    bytes          bytes the command wrote to the terminal
    status         exit status (negative: killed by that signal)
The clock starts just before the fork, so the interpreter's own start-up is
not in the figures.
"""
import argparse
import fcntl
import json
import os
import pty
import select
import signal
import struct
import sys
import termios
import time

CREDITS_PROMPT = "Hit a key or wait"
KEY_INTERVAL = 0.1


def child_environment():
    env = dict(os.environ)
    env.pop("NO_COLOR", None)
    env.pop("LC_CTYPE", None)
    env["TERM"] = "xterm-256color"
    env["LC_ALL"] = "C.UTF-8"
    env["LANG"] = "C.UTF-8"
    return env


def run(command, mark, timeout):
    env = child_environment()
    start = time.monotonic()
    pid, master = pty.fork()
    if pid == 0:
        try:
            fcntl.ioctl(0, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
            os.execvpe(command[0], command, env)
        finally:
            os._exit(127)

    total = 0
    tail = b""
    mark_at = None
    next_key = None
    killed = False
    while True:
        now = time.monotonic()
        if not killed and now - start > timeout:
            os.kill(pid, signal.SIGKILL)
            killed = True
        wait = 1.0 if next_key is None else max(0.0, next_key - now)
        ready, _, _ = select.select([master], [], [], wait)
        if ready:
            try:
                data = os.read(master, 1 << 16)
            except OSError:  # EIO: the slave side is closed, the command ended
                break
            if not data:
                break
            total += len(data)
            if mark_at is None:
                seen = tail + data
                if mark in seen:
                    mark_at = time.monotonic()
                    next_key = mark_at
                tail = seen[-(len(mark) - 1):]
        if next_key is not None and time.monotonic() >= next_key:
            try:
                os.write(master, b" ")
            except OSError:
                pass
            next_key = time.monotonic() + KEY_INTERVAL
    _, status = os.waitpid(pid, 0)
    end = time.monotonic()
    os.close(master)
    if os.WIFSIGNALED(status):
        code = -os.WTERMSIG(status)
    else:
        code = os.WEXITSTATUS(status)
    return {
        "mark_seconds": None if mark_at is None else mark_at - start,
        "total_seconds": end - start,
        "bytes": total,
        "status": code,
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mark", default=CREDITS_PROMPT)
    parser.add_argument("--timeout", type=float, default=300.0)
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    if not command:
        parser.error("no command given")
    result = run(command, args.mark.encode(), args.timeout)
    json.dump(result, sys.stdout)
    sys.stdout.write("\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
