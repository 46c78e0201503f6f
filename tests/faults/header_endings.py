#!/usr/bin/env python3
"""Every ending of a run leaves each header whole or as it was.

    header_endings.py KORVIDEN SAMPLE_BBS

Runs of the built program on the demo BBS, in a directory where every area
from 1 to 8 has an old header. Each run is held at a point of its area
pass by strace, which makes one system call of one area's header wait 3 s
(area 2's, or area 8's, the last header the run writes):

- "made": the open that creates n.HD$, the header in the making, returns
  late: the old n.HDR has just been read and found different from the new
  one, and n.HD$ is there, empty, and open;
- "closed": the rename that puts n.HD$ in place as n.HDR starts late: the
  file is whole and closed.

The test sees the point reached on disk (n.HD$ there, or there with all of
its bytes), then ends the run: SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV (a
crash), ESC typed into the run's pseudo-terminal (screen mode), or SIGKILL
followed by a clean run; at the last header, each signal whose default
action ends the process. After each ending the run died by the signal,
every header is the old file or the whole new one (the one a clean run
writes), the held area's as the point says (the old one when the signal
met the header before its rename, the new one after), a header whose area
gets none now may be gone, and nothing else is there but the lock file: no
header in the making, except after SIGKILL, whose leftover the clean run
then removes (with one of area 4, which gets no header), leaving a file of
another program's naming alone.

Skipped (status 77) without strace, or where strace may not trace.
Prints one line per failure and "N passed, N failed" last.
"""
import concurrent.futures
import os
import signal
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # the source tree is only read
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
import runs  # tests/runs.py, what the Python tests share

HOLD_US = 3000000
AREAS = range(1, 9)
LAST_AREA = 8  # the last header the demo BBS gets
LOCK = "KORVIDEN.LCK"
# Each signal whose default action ends the process and that the run takes
# in the ordered way.
ENDING_SIGNALS = (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT, signal.SIGALRM,
                  signal.SIGUSR1, signal.SIGUSR2, signal.SIGXCPU, signal.SIGVTALRM,
                  signal.SIGPROF, signal.SIGRTMIN)
# LeakSanitizer cannot work under ptrace; the sanitizers' own handlers
# would answer a crash first.
SANITIZER_OPTIONS = "detect_leaks=0:handle_segv=0:allow_user_segv_handler=1"


def old_header(n):
    return b"old header of area %d\r\n" % n


def environment(bbs, screen):
    return runs.environment(bbs, screen=screen, sanitizer_options=SANITIZER_OPTIONS)


def temporary(area):
    return "%d.HD$" % area


def strace_command(point, area, korviden, screen):
    if point == "made":
        hold = ["-e", "trace=openat", "-e", "inject=openat:delay_exit=%d" % HOLD_US]
    else:
        hold = ["-e", "trace=rename,renameat,renameat2",
                "-e", "inject=rename,renameat,renameat2:delay_enter=%d" % HOLD_US]
    return ["strace", "-f", "-qq", "-o", "/dev/null", "-P", "./" + temporary(area),
            "-P", temporary(area)] + \
        hold + [korviden, "PELLMORE"] + ([] if screen else ["-q"])


class Run:
    """The program under strace, without a terminal or in a pseudo-terminal
    of its own."""

    def __init__(self, argv, cwd, env, screen):
        self.master = None
        if screen:
            self.master, slave = runs.open_terminal()

            def controlling_terminal():
                runs.take_terminal(0)
                runs.no_core_dumps()
            self.process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=slave,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            preexec_fn=controlling_terminal)
            os.close(slave)
        else:
            self.process = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                            start_new_session=True, preexec_fn=runs.no_core_dumps)

    def program_pid(self):
        """The traced program: strace's child."""
        path = "/proc/%d/task/%d/children" % (self.process.pid, self.process.pid)
        try:
            with open(path) as f:
                children = f.read().split()
        except OSError:
            return None
        return int(children[0]) if children else None

    def drain(self):
        if self.master is None:
            return
        while runs.read_ready([self.master], 0).get(self.master):
            pass

    def wait(self, timeout=runs.RUN_TIMEOUT):
        deadline = time.monotonic() + timeout
        while self.process.poll() is None and time.monotonic() < deadline:
            self.drain()
            time.sleep(0.02)
        if self.process.poll() is None:
            self.process.kill()
        self.process.wait()
        self.drain()
        if self.master is not None:
            os.close(self.master)
        return self.process.returncode


# The rename system calls' numbers on the machines the test runs on
# natively: a program held at a call's entry shows its number first in
# /proc/PID/syscall.
RENAME_CALLS = {
    "x86_64": {82, 264, 316},
    "aarch64": {38, 276},
    "armv7l": {38, 329, 382},
    "i686": {38, 302, 353},
    "riscv64": {276},
    "s390x": {38, 295, 347},
    "ppc64le": {38, 293, 357},
}


def in_rename(pid):
    """The program stands at the entry of a rename, where strace holds it."""
    calls = RENAME_CALLS.get(os.uname().machine)
    if calls is None:
        return True  # a machine not named above: the file's size alone
    try:
        with open("/proc/%d/syscall" % pid) as f:
            first = f.read().split()[0]
    except (OSError, IndexError):
        return False
    return first.isdigit() and int(first) in calls


def wait_until(predicate, run, timeout=30):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        run.drain()  # a terminal that is not read would hold the run
        if predicate():
            return True
        time.sleep(0.01)
    return False


class Suite(runs.Tally):
    def __init__(self, korviden, bbs, work):
        super().__init__()
        self.korviden = korviden
        self.bbs = bbs
        self.work = work
        self.reference = {}

    def directory(self, name):
        return runs.run_directory(self.bbs, os.path.join(self.work, name))

    def make_reference(self):
        cwd = self.directory("reference")
        subprocess.run([self.korviden, "PELLMORE", "-q"], cwd=cwd, env=environment(self.bbs, False),
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True)
        for name in os.listdir(cwd):
            if name.endswith(".HDR"):
                with open(os.path.join(cwd, name), "rb") as f:
                    self.reference[int(name[:-4])] = f.read()

    def plant(self, cwd):
        for n in AREAS:
            with open(os.path.join(cwd, "%d.HDR" % n), "wb") as f:
                f.write(old_header(n))

    def contents(self, cwd):
        found = {}
        for name in os.listdir(cwd):
            with open(os.path.join(cwd, name), "rb") as f:
                found[name] = f.read()
        return found

    def check_headers(self, label, cwd, held, temporary_left=False, area=2):
        """Each header old or whole; `area`'s as `held` says ("old" or
        "new"); nothing else but the configuration file and the lock file."""
        found = self.contents(cwd)
        found.pop("PELLMORE.CFG", None)
        found.pop(LOCK, None)
        left = found.pop(temporary(area), None)
        self.check(label + ": the header in the making " + ("left" if temporary_left else "removed"),
                   (left is not None) == temporary_left)
        for n in AREAS:
            name = "%d.HDR" % n
            bytes_ = found.pop(name, None)
            new = self.reference.get(n)
            if bytes_ is None:
                self.check(label + ": %s gone only when its area gets no header" % name, new is None)
            else:
                self.check(label + ": %s old or whole" % name, bytes_ in (old_header(n), new),
                           "%d bytes" % len(bytes_))
        name = "%d.HDR" % area
        self.check(label + ": %s is the %s one" % (name, held),
                   self.contents(cwd).get(name) ==
                   (old_header(area) if held == "old" else self.reference[area]))
        self.check(label + ": nothing else there", not found, " ".join(sorted(found)))

    def held_run(self, label, point, ending, area=2):
        """A run held at `point` of `area`'s header, ended by `ending` (a
        signal number, or "ESC"). Returns the directory and strace's status."""
        cwd = self.directory(label.replace(" ", "-").replace("'", ""))
        self.plant(cwd)
        screen = ending == "ESC"
        run = Run(strace_command(point, area, self.korviden, screen), cwd,
                  environment(self.bbs, screen), screen)
        path = os.path.join(cwd, temporary(area))
        if point == "made":
            reached = wait_until(lambda: os.path.exists(path), run)
        else:
            # Whole on disk is not yet held at the rename: the program may
            # still be on its way there, where an ending removes the file.
            reached = wait_until(lambda: os.path.exists(path) and
                                 os.path.getsize(path) == len(self.reference[area]) and
                                 run.program_pid() is not None and
                                 in_rename(run.program_pid()), run)
        self.check(label + ": the run held at its point", reached)
        if reached and ending == "ESC":
            os.write(run.master, b"\x1b")
        elif reached:
            pid = run.program_pid()
            self.check(label + ": the program found", pid is not None)
            if pid is not None:
                os.kill(pid, ending)
        status = run.wait()
        return cwd, status

    def signal_case(self, point, sig, area=2):
        name = signal.Signals(sig).name
        label = "%s while %s" % (name, point) + (" (the last header)" if area == LAST_AREA else "")
        cwd, status = self.held_run(label, point, sig, area)
        self.check(label + ": died by it", status == -sig, "status %s" % status)
        self.check_headers(label, cwd, "old" if point == "made" else "new", area=area)

    def escape_case(self):
        label = "ESC while made"
        cwd, status = self.held_run(label, "made", "ESC")
        self.check(label + ": status 2", status == 2, "status %s" % status)
        self.check_headers(label, cwd, "old")

    def kill_case(self):
        label = "SIGKILL while made"
        cwd, status = self.held_run(label, "made", signal.SIGKILL)
        self.check(label + ": killed", status == -signal.SIGKILL, "status %s" % status)
        self.check_headers(label, cwd, "old", temporary_left=True)
        for name in ("4.HD$", "X.HD$"):
            with open(os.path.join(cwd, name), "wb") as f:
                f.write(b"left over\r\n")
        done = subprocess.run([self.korviden, "PELLMORE", "-q"], cwd=cwd,
                              env=environment(self.bbs, False), stdin=subprocess.DEVNULL,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        self.check("the clean run after SIGKILL: status 0", done.returncode == 0,
                   "status %d, %r" % (done.returncode, done.stderr))
        found = self.contents(cwd)
        expected = {"%d.HDR" % n: bytes_ for n, bytes_ in self.reference.items()}
        expected["PELLMORE.CFG"] = found.get("PELLMORE.CFG")
        if LOCK in found:
            expected[LOCK] = found[LOCK]
        expected["X.HD$"] = b"left over\r\n"  # another program's naming
        self.check("the clean run after SIGKILL: the new headers, its leftovers gone",
                   found == expected, " ".join(sorted(set(found) ^ set(expected))))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    runs.need_strace()

    def cases(suite):
        suite.make_reference()
        suite.check("the demo BBS writes 2.HDR", 2 in suite.reference)
        endings = [lambda s=s: suite.signal_case("made", s)
                   for s in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP, signal.SIGQUIT,
                             signal.SIGSEGV)]
        endings += [lambda: suite.signal_case("closed", signal.SIGTERM),
                    lambda: suite.signal_case("closed", signal.SIGSEGV),
                    suite.escape_case, suite.kill_case]
        endings += [lambda p=p, s=s: suite.signal_case(p, s, LAST_AREA)
                    for p in ("made", "closed") for s in ENDING_SIGNALS]
        with concurrent.futures.ThreadPoolExecutor(max_workers=len(endings)) as pool:
            for future in [pool.submit(ending) for ending in endings]:
                future.result()

    return runs.run_suite(Suite, *sys.argv[1:], "korviden-endings.", cases)


if __name__ == "__main__":
    sys.exit(main())
