"""What the Python test scripts share: the demo BBS and a directory to run
in, the program's environment, the pieces of a run in a pseudo-terminal of
its own, and the tally of checks with the ending that reports it, as
tally.sh has it for the shell scripts.

A script imports it from this directory (tests/), put on sys.path from the
script's own place, so it works wherever the source tree is: a checkout,
the Debian package build, a cross build. A caller may rely on this:
- environment() is the caller's environment without what would change the
  program's output or screen, the BBS as drive C:, TERM for a screen run or
  for none, and the sanitizers' options the caller names.
- open_terminal() gives a pseudo-terminal of 80 x 25; take_terminal() and
  no_core_dumps() are for the child, between fork and exec.
- read_ready() never blocks longer than its timeout and gives b"" at a
  stream's end, a terminal's hang-up included.
- Tally.check() counts and prints each failure at once, from any thread;
  Tally.finish() prints the closing "N passed, M failed" line, which
  tests/to_its_end.sh requires last, and gives the exit status. skip() exits with status 77,
  which ctest reports as a skip.
- run_suite() is a script's main from its arguments on: the work directory
  and its demo BBS made, the cases run, the closing line printed, the
  directory removed however the cases ended.
"""
import fcntl
import os
import resource
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import threading

ROOT = os.path.dirname(os.path.dirname(os.path.realpath(__file__)))
RUN_TIMEOUT = 60.0  # seconds: a run of the demo BBS that has not ended by then is hung


def skip(reason):
    print("SKIP: " + reason)
    sys.exit(77)


def need_strace():
    """Skips the script where strace is missing or may not trace."""
    if shutil.which("strace") is None:
        skip("strace is not installed (Debian package strace)")
    if subprocess.run(["strace", "-o", "/dev/null", "true"], stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL).returncode != 0:
        skip("strace may not trace here (no ptrace)")


class Tally:
    def __init__(self):
        self.passed = 0
        self.failed = 0
        # Cases may run in threads of their own: a count lost between two
        # of them could close a run that printed FAILED with "0 failed".
        self.lock = threading.Lock()

    def check(self, name, condition, detail=""):
        with self.lock:
            if condition:
                self.passed += 1
            else:
                self.failed += 1
                print("FAILED: %s%s" % (name, (": " + detail) if detail else ""), flush=True)

    def finish(self):
        """The closing line, last; the status: 0 when nothing failed."""
        print("%d passed, %d failed" % (self.passed, self.failed))
        return 1 if self.failed else 0


def demo_bbs(sample_bbs, work):
    """Makes the demo BBS (samples/pellmore.bbs) in WORK/bbs by the
    SAMPLE_BBS program; returns its directory."""
    bbs = os.path.join(work, "bbs")
    subprocess.run([sample_bbs, os.path.join(ROOT, "samples", "pellmore.bbs"), bbs],
                   check=True, stdout=subprocess.DEVNULL)
    return bbs


def run_suite(suite_class, korviden, sample_bbs, prefix, cases):
    """Makes SUITE_CLASS(KORVIDEN, bbs, work), a Tally, on the demo BBS in a
    new work directory named from PREFIX, runs CASES(suite) and gives the
    tally's exit status. The directory is removed afterwards."""
    work = tempfile.mkdtemp(prefix=prefix)
    try:
        suite = suite_class(os.path.realpath(korviden),
                            demo_bbs(os.path.realpath(sample_bbs), work), work)
        cases(suite)
        return suite.finish()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run_directory(bbs, path):
    """A new directory at PATH holding the BBS's PELLMORE.CFG, for the
    program to be run in as `korviden PELLMORE`."""
    os.mkdir(path)
    shutil.copy(os.path.join(bbs, "PELLMORE.CFG"), path)
    return path


def environment(bbs, *, screen, sanitizer_options):
    """The environment of a run on BBS: a terminal that can show the screen
    or none, and ASAN_OPTIONS as the caller's checks need them."""
    env = {key: value for key, value in os.environ.items()
           if key not in ("NO_COLOR", "LC_ALL", "LC_CTYPE", "WCNODEID", "TMUX")}
    env.update(KORVIDEN_DRIVE_C=bbs, LANG="C.UTF-8", TERM="xterm-256color" if screen else "dumb")
    env["ASAN_OPTIONS"] = sanitizer_options
    return env


def open_terminal():
    """A new pseudo-terminal of 25 lines of 80 columns: (master, slave)."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return master, slave


def take_terminal(fd):
    """In the child: a new session, whose controlling terminal is FD's."""
    os.setsid()
    fcntl.ioctl(fd, termios.TIOCSCTTY, 0)


def no_core_dumps():
    """In the child: the test's crashes leave no core file behind."""
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def read_ready(fds, timeout):
    """One read from each of FDS that has something within TIMEOUT seconds:
    {fd: bytes}, with b"" at a stream's end. A pseudo-terminal's master
    fails with EIO, rather than reading an end, once no process holds its
    slave side: that too is an end."""
    ready, _, _ = select.select(fds, [], [], timeout)
    got = {}
    for fd in ready:
        try:
            got[fd] = os.read(fd, 65536)
        except OSError:
            got[fd] = b""
    return got
