#!/usr/bin/env python3
"""Endings nobody planned, of the built program in a pseudo-terminal.

    crash_endings.py KORVIDEN SAMPLE_BBS [--no-limits]
    crash_endings.py KORVIDEN SAMPLE_BBS --refusals LIBRARY --probe PROBE

Every run gets a new session whose controlling terminal is an 80 x 25
pseudo-terminal made here (so no terminal is needed around the test), in
screen mode on the demo BBS. The test holds the terminal's slave side open
too, so that it can read the modes the program left behind.

- Fatal signals: SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT sent with kill
  while the credits panel shows (the terminal in the program's modes, the
  cursor hidden): the process must die by that signal, and the terminal's
  modes and its cursor must be given back.
- Address-space limits (left out with --no-limits, for the sanitizer build):
  runs under RLIMIT_AS from 3,000 to 20,000 KiB, then in small steps across
  the band where the program starts but memory runs short. Every ending must
  be status 0, or status 1 with "Insufficient memory", never a signal, with
  the modes and the cursor given back. Below the band the system cannot even
  load the program (the loader's own error, status 127, before the program
  has written anything); that is no ending of the program's.
- Refused allocations (--refusals, with LIBRARY preloaded: the test's
  refuse_allocations library): the Nth allocation refused, once or from
  then on, in a quiet run without a terminal (every N, as such a run is
  quick) and in a screen run (N in steps, about 32 of them, since each run
  that ends for want of memory pauses 10 s; the last allocation and none
  too). N runs up to the number of allocations a whole run asks for,
  counted first. Every ending must be status 0, or status 1 with the
  out-of-memory line on standard error, never a signal or a hang; a screen
  run must give the terminal's modes and its cursor back. First the
  library's two modes are seen at work in PROBE (allocation_probe.cpp),
  which asks for eight allocations: refused once, only the one refused is
  missing; refused from then on, every later one is too.
- After every run that ends for want of memory or completes, nothing but
  whole headers is left in its directory: no part of one, and no header in
  the making.

Prints one line per failure and "N passed, N failed" last; exits 1 on any
failure.
"""
import concurrent.futures
import os
import resource
import shutil
import signal
import subprocess
import sys
import termios
import time

sys.dont_write_bytecode = True  # the source tree is only read
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
import runs  # tests/runs.py, what the Python tests share

CREDITS_PROMPT = b"Hit a key or wait"
HIDE_CURSOR = b"\x1b[?25l"
SHOW_CURSOR = b"\x1b[?25h"
MEMORY_TEXTS = (b">> Insufficient memory <<", b"korviden: insufficient memory")
# The sanitizers' own handlers would answer the fatal signals first.
SANITIZER_OPTIONS = "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:" \
                    "handle_abort=0:allow_user_segv_handler=1"
FATAL_SIGNALS = (signal.SIGSEGV, signal.SIGBUS, signal.SIGFPE, signal.SIGILL, signal.SIGABRT)


class Ending:
    def __init__(self):
        self.status = None  # os.waitpid status
        self.tty = b""
        self.stdout = b""
        self.stderr = b""
        self.modes_kept = False
        self.timed_out = False
        self.files = {}  # what the run left in its directory: name -> bytes

    def describe(self):
        if self.timed_out:
            return "no ending within %d s" % runs.RUN_TIMEOUT
        if os.WIFSIGNALED(self.status):
            return "killed by %s" % signal.Signals(os.WTERMSIG(self.status)).name
        return "status %d" % os.WEXITSTATUS(self.status)

    def exited(self, *statuses):
        return not self.timed_out and os.WIFEXITED(self.status) and \
            os.WEXITSTATUS(self.status) in statuses

    def cursor_given_back(self):
        hidden = self.tty.rfind(HIDE_CURSOR)
        return hidden < 0 or self.tty.rfind(SHOW_CURSOR) > hidden


def quiet_run(argv, cwd, env):
    """Runs argv without a terminal (a new session, standard input from
    /dev/null), as from cron."""
    ending = Ending()
    try:
        done = subprocess.run(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                              start_new_session=True, timeout=runs.RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        ending.timed_out = True
        return ending
    ending.stdout, ending.stderr = done.stdout, done.stderr
    code = done.returncode
    ending.status = (code & 0xFF) << 8 if code >= 0 else -code  # as os.waitpid has it
    ending.modes_kept = True
    return ending


def run(argv, cwd, env, limit_kib=None, on_prompt=None):
    """Runs argv in a pseudo-terminal of its own; on_prompt(pid) is called
    once the credits prompt has arrived."""
    ending = Ending()
    master, slave = runs.open_terminal()
    before = termios.tcgetattr(slave)
    out_read, out_write = os.pipe()
    err_read, err_write = os.pipe()
    pid = os.fork()
    if pid == 0:
        try:
            runs.take_terminal(slave)
            os.dup2(slave, 0)
            os.dup2(out_write, 1)
            os.dup2(err_write, 2)
            os.chdir(cwd)
            runs.no_core_dumps()
            if limit_kib is not None:
                resource.setrlimit(resource.RLIMIT_AS,
                                   (limit_kib * 1024, resource.RLIM_INFINITY))
            os.execve(argv[0], argv, env)
        except OSError as error:
            os.write(2, b"exec failed: %s\n" % os.strerror(error.errno).encode())
        finally:
            os._exit(126)
    os.close(out_write)
    os.close(err_write)
    streams = {master: "tty", out_read: "stdout", err_read: "stderr"}
    prompted = False
    start = time.monotonic()
    while True:
        ready = runs.read_ready(list(streams), 0.05)
        for fd, data in ready.items():
            name = streams[fd]
            setattr(ending, name, getattr(ending, name) + data)
            if not data and fd != master:
                del streams[fd]
        if not prompted and on_prompt and CREDITS_PROMPT in ending.tty:
            prompted = True
            on_prompt(pid, master)
        if ending.status is None:
            done, status = os.waitpid(pid, os.WNOHANG)
            if done:
                ending.status = status
        if ending.status is not None and len(streams) == 1 and not ready:
            break
        if time.monotonic() - start > runs.RUN_TIMEOUT and ending.status is None:
            ending.timed_out = True
            os.kill(pid, signal.SIGKILL)
            _, ending.status = os.waitpid(pid, 0)
    ending.modes_kept = termios.tcgetattr(slave) == before
    for fd in (master, slave, out_read, err_read):
        os.close(fd)
    return ending


def type_a_key(pid, master):
    os.write(master, b" ")


class Suite(runs.Tally):
    def __init__(self, korviden, bbs, work):
        super().__init__()
        self.korviden = korviden
        self.bbs = bbs
        self.work = work
        self.env = runs.environment(bbs, screen=True, sanitizer_options=SANITIZER_OPTIONS)
        self.runs = 0
        self.reference = None  # the headers of a completed run

    def screen_run(self, limit_kib=None, on_prompt=type_a_key, env=None, quiet=False):
        self.runs += 1
        cwd = runs.run_directory(self.bbs, os.path.join(self.work, "run%d" % self.runs))
        try:
            if quiet:
                ending = quiet_run([self.korviden, "PELLMORE", "-q"], cwd, env or self.env)
            else:
                ending = run([self.korviden, "PELLMORE"], cwd, env or self.env, limit_kib,
                             on_prompt)
            for name in os.listdir(cwd):
                if name != "PELLMORE.CFG":
                    with open(os.path.join(cwd, name), "rb") as f:
                        ending.files[name] = f.read()
            return ending
        finally:
            shutil.rmtree(cwd, ignore_errors=True)

    def check_headers(self, label, ending):
        """Whatever the ending, nothing but whole headers is left: no part of
        one, no header in the making."""
        cut = sorted(name for name, data in ending.files.items()
                     if self.reference.get(name) != data)
        self.check(label + ": nothing but whole headers left", not cut, " ".join(cut))

    def fatal_signals(self):
        for sig in FATAL_SIGNALS:
            name = signal.Signals(sig).name
            ending = self.screen_run(on_prompt=lambda pid, master, sig=sig: os.kill(pid, sig))
            self.check("%s: reached the credits panel" % name, CREDITS_PROMPT in ending.tty)
            self.check("%s: died by it" % name,
                       not ending.timed_out and os.WIFSIGNALED(ending.status) and
                       os.WTERMSIG(ending.status) == sig, ending.describe())
            self.check("%s: terminal modes given back" % name, ending.modes_kept)
            self.check("%s: cursor shown again" % name, ending.cursor_given_back())

    def limited_run(self, kib):
        ending = self.screen_run(limit_kib=kib)
        # The loader's own failure (127) comes before a byte of the program's.
        if ending.exited(127) and not ending.stdout and not ending.tty:
            return "not loaded", ending
        if ending.exited(126) and b"exec failed" in ending.stderr:
            return "not loaded", ending
        if ending.exited(0):
            return "completed", ending
        if ending.exited(1) and any(text in ending.stdout + ending.stderr for text in MEMORY_TEXTS):
            return "insufficient memory", ending
        return "other", ending

    def check_limited(self, kib, kind, ending):
        label = "address space %d KiB" % kib
        self.check(label + ": status 0, or 1 with Insufficient memory", kind != "other",
                   "%s; stdout %r; stderr %r" % (ending.describe(), ending.stdout[-120:],
                                                 ending.stderr[-200:]))
        if kind != "not loaded":
            self.check(label + ": terminal modes given back", ending.modes_kept)
            self.check(label + ": cursor shown again", ending.cursor_given_back())
            self.check_headers(label, ending)

    def sweep(self, limits):
        with concurrent.futures.ThreadPoolExecutor(max_workers=6) as pool:
            results = list(pool.map(self.limited_run, limits))
        for kib, (kind, ending) in zip(limits, results):
            self.check_limited(kib, kind, ending)
        return {kib: kind for kib, (kind, _) in zip(limits, results)}

    def address_space_limits(self):
        if self.reference is None:
            self.reference = self.screen_run(quiet=True).files
            self.check("a quiet run writes headers", bool(self.reference))
        kinds = self.sweep(list(range(3000, 20001, 250)))
        loaded = [kib for kib, kind in kinds.items() if kind != "not loaded"]
        completed = [kib for kib, kind in kinds.items() if kind == "completed"]
        self.check("some limit lets the run complete", bool(completed))
        if not completed:
            return
        # The band between the last limit that could not load the program and
        # the first that let it complete: there memory runs out on the way.
        low = max([kib for kib, kind in kinds.items() if kind == "not loaded" and
                   kib < min(completed)], default=min(loaded) - 250)
        fine = list(range(low, min(completed) + 1, 16))
        kinds.update(self.sweep(fine))
        short = sorted(kib for kib, kind in kinds.items() if kind == "insufficient memory")
        self.check("some limit ends the run for want of memory", bool(short),
                   "kinds between %d and %d KiB: %s" % (
                       low, min(completed), sorted(set(kinds[k] for k in fine))))
        print("address space (KiB): " + ", ".join(
            "%d %s" % (kib, kinds[kib]) for kib in fine), flush=True)


    def refused_run(self, library, quiet, n, from_then_on):
        env = dict(self.env, LD_PRELOAD=library, REFUSE_ALLOCATION=str(n),
                   REFUSE_FROM_THEN_ON="1" if from_then_on else "0")
        return self.screen_run(env=env, quiet=quiet)

    def count_allocations(self, library, quiet):
        path = os.path.join(self.work, "allocations")
        env = dict(self.env, LD_PRELOAD=library, COUNT_ALLOCATIONS=path)
        ending = self.screen_run(env=env, quiet=quiet)
        self.check("%s run with the library: status 0" % ("quiet" if quiet else "screen"),
                   ending.exited(0), ending.describe())
        if ending.exited(0) and self.reference is None:
            self.reference = ending.files
        try:
            with open(path) as f:
                return int(f.read())
        except (OSError, ValueError):
            self.check("allocations counted", False)
            return 0

    def probe_run(self, library, probe, n, from_then_on):
        env = dict(os.environ, LD_PRELOAD=library, REFUSE_ALLOCATION=str(n),
                   REFUSE_FROM_THEN_ON="1" if from_then_on else "0")
        return subprocess.run([probe], env=env, stdout=subprocess.PIPE, timeout=30).stdout

    def refusal_modes(self, library, probe):
        self.check("the probe is given (--probe)", probe is not None)
        if probe is None:
            return
        # The number of the probe's first allocation: the first that refused
        # once leaves its first character 0 (what the C library asks for at
        # start-up comes before).
        first = next((n for n in range(1, 1000)
                      if self.probe_run(library, probe, n, False) == b"01111111"), None)
        self.check("the probe's first allocation is found", first is not None)
        if first is None:
            return
        for from_then_on, seen in ((False, b"11011111"), (True, b"11000000")):
            got = self.probe_run(library, probe, first + 2, from_then_on)
            self.check("the probe's third allocation refused%s" % (
                " and every later one" if from_then_on else " once"), got == seen,
                "seen %r, wanted %r" % (got, seen))

    def allocation_refusals(self, library):
        for quiet in (True, False):
            kind = "quiet" if quiet else "screen"
            total = self.count_allocations(library, quiet)
            self.check("a %s run asks for allocations" % kind, total > 0)
            step = 1 if quiet else max(1, total // 32)
            numbers = sorted(set(range(1, total + 1, step)) | {total, total + 1})
            cases = [(n, then_on) for then_on in (False, True) for n in numbers]
            with concurrent.futures.ThreadPoolExecutor(max_workers=12) as pool:
                endings = list(pool.map(
                    lambda case: self.refused_run(library, quiet, *case), cases))
            short = 0
            for (n, then_on), ending in zip(cases, endings):
                label = "%s run, allocation %d refused%s" % (
                    kind, n, " and every later one" if then_on else "")
                memory_line = b"korviden: insufficient memory" in ending.stderr
                short += ending.exited(1)
                self.check(label + ": status 0, or 1 with the out-of-memory line",
                           ending.exited(0) or (ending.exited(1) and memory_line),
                           "%s; stderr %r" % (ending.describe(), ending.stderr[-200:]))
                self.check_headers(label, ending)
                if not quiet:
                    self.check(label + ": terminal modes given back", ending.modes_kept)
                    self.check(label + ": cursor shown again", ending.cursor_given_back())
            self.check("some %s run ends for want of memory" % kind, short > 0)
            print("%s run: %d allocations, %d refusals tried, %d ended for want of memory" % (
                kind, total, len(cases), short), flush=True)


def main():
    args = [a for a in sys.argv[1:] if a and not a.startswith("--")]
    library = probe = None
    if "--refusals" in sys.argv:
        library = os.path.realpath(sys.argv[sys.argv.index("--refusals") + 1])
        args.remove(sys.argv[sys.argv.index("--refusals") + 1])
    if "--probe" in sys.argv:
        probe = os.path.realpath(sys.argv[sys.argv.index("--probe") + 1])
        args.remove(sys.argv[sys.argv.index("--probe") + 1])
    if len(args) != 2:
        sys.exit(__doc__)

    def cases(suite):
        if library:
            suite.refusal_modes(library, probe)
            suite.allocation_refusals(library)
        else:
            suite.fatal_signals()
            if "--no-limits" not in sys.argv:
                suite.address_space_limits()

    return runs.run_suite(Suite, *args, "korviden-crash.", cases)


if __name__ == "__main__":
    sys.exit(main())
