#!/usr/bin/env python3
"""One run at a time in a directory of headers, and a header in the making
that is always the run's own.

    shared_directory.py KORVIDEN SAMPLE_BBS

Runs of the built program on the demo BBS (headers of areas 1, 2, 3, 5, 6
and 8):

- a second run while the first is held by strace in its area pass (the
  open of 2.HD$ returns 3 s late) ends at once with status 1 and
  "another run is writing the headers in <dir>", and changes nothing in
  the directory, whose files keep their bytes, inodes and times; the first
  then completes;
- pairs of runs started together, while a reader reads every header over
  and over, one of each pair ended by SIGTERM, SIGINT or SIGKILL after a
  random few milliseconds (a bounded number of pairs in a bounded time):
  every read gives the whole header, never an empty, cut or mixed one,
  never none; each run completes, is the one that ends as "another run",
  or is the one killed; a clean run at the end leaves the headers and the
  lock file and nothing else;
- a leftover 2.HD$ of each kind (a read-only file, a hard link, a link to
  a file and one to nothing, a FIFO, a socket, a character device, another
  user's file): removed, whatever it links to left as it was, and 2.HDR the
  run's own plain file; a directory 2.HD$ is an error naming it, and the
  old 2.HDR stays; a directory the run cannot write is an error naming the
  lock file. The cases that need root (a device, another user) are skipped
  with their reason without it.

Skipped (status 77) without strace, or where strace may not trace.
Prints one line per failure and "N passed, N failed" last.
"""
import os
import random
import signal
import socket
import stat
import subprocess
import sys
import threading
import time

sys.dont_write_bytecode = True  # the source tree is only read
sys.path.insert(0, os.path.dirname(os.path.dirname(os.path.realpath(__file__))))
import runs  # tests/runs.py, what the Python tests share

HEADERS = (1, 2, 3, 5, 6, 8)
LOCK = "KORVIDEN.LCK"
HOLD_US = 3000000
PAIRS = 40
PAIRS_SECONDS = 30.0  # the pairs stop early past this
NOBODY = 65534
# LeakSanitizer cannot work under ptrace.
SANITIZER_OPTIONS = "detect_leaks=0"


def environment(bbs):
    return runs.environment(bbs, screen=False, sanitizer_options=SANITIZER_OPTIONS)


def busy_line(cwd):
    return "korviden: another run is writing the headers in %s\n" % cwd


def snapshot(cwd):
    """Each name with its bytes (none for what is no plain file), inode,
    size and modification time."""
    found = {}
    for name in os.listdir(cwd):
        path = os.path.join(cwd, name)
        status = os.lstat(path)
        data = None
        if stat.S_ISREG(status.st_mode):
            with open(path, "rb") as f:
                data = f.read()
        found[name] = (data, status.st_ino, status.st_size, status.st_mtime_ns)
    return found


class Suite(runs.Tally):
    def __init__(self, korviden, bbs, work):
        super().__init__()
        self.korviden = korviden
        self.bbs = bbs
        # As the system resolves it: the program's messages name it so.
        self.work = os.path.realpath(work)
        self.reference = {}

    def directory(self, name):
        return runs.run_directory(self.bbs, os.path.join(self.work, name))

    def run(self, cwd, **extra):
        return subprocess.run([self.korviden, "PELLMORE", "-q"], cwd=cwd, env=environment(self.bbs),
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, timeout=runs.RUN_TIMEOUT, **extra)

    def make_reference(self):
        cwd = self.directory("reference")
        done = self.run(cwd)
        self.check("the reference run: status 0", done.returncode == 0, repr(done.stderr))
        for n in HEADERS:
            with open(os.path.join(cwd, "%d.HDR" % n), "rb") as f:
                self.reference[n] = f.read()

    def plant_reference(self, cwd):
        for n in HEADERS:
            with open(os.path.join(cwd, "%d.HDR" % n), "wb") as f:
                f.write(self.reference[n])

    def check_clean(self, label, cwd):
        """The headers whole, the lock file, the configuration, nothing else."""
        found = snapshot(cwd)
        expected = {"%d.HDR" % n for n in HEADERS} | {"PELLMORE.CFG", LOCK}
        self.check(label + ": the headers and the lock file, nothing else", set(found) == expected,
                   " ".join(sorted(set(found) ^ expected)))
        for n in HEADERS:
            entry = found.get("%d.HDR" % n)
            self.check(label + ": %d.HDR whole" % n, entry is not None and
                       entry[0] == self.reference[n])

    # --- a second run while the first holds the directory ----------------------

    def second_run_case(self):
        label = "a second run while the first is held"
        cwd = self.directory("second-run")
        argv = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", "./2.HD$", "-P", "2.HD$",
                "-e", "trace=openat", "-e", "inject=openat:delay_exit=%d" % HOLD_US,
                self.korviden, "PELLMORE", "-q"]
        first = subprocess.Popen(argv, cwd=cwd, env=environment(self.bbs),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.PIPE)
        deadline = time.monotonic() + 30
        while not os.path.exists(os.path.join(cwd, "2.HD$")) and time.monotonic() < deadline:
            time.sleep(0.01)
        reached = os.path.exists(os.path.join(cwd, "2.HD$"))
        self.check(label + ": the first run held in its area pass", reached)
        if reached:
            before = snapshot(cwd)
            second = self.run(cwd)
            self.check(label + ": status 1", second.returncode == 1, "status %d" % second.returncode)
            self.check(label + ": says so", second.stderr.decode() == busy_line(cwd),
                       repr(second.stderr))
            self.check(label + ": changes nothing", snapshot(cwd) == before)
        _, errors = first.communicate(timeout=runs.RUN_TIMEOUT)
        self.check(label + ": the first completes", first.returncode == 0,
                   "status %d, %r" % (first.returncode, errors))
        self.check_clean(label, cwd)

    # --- pairs of runs, one killed, and a reader ---------------------------------

    def reader(self, cwd, stop, bad):
        """Reads every header until `stop`; counts the reads, keeps the bad ones."""
        reads = 0
        while not stop.is_set():
            for n in HEADERS:
                try:
                    with open(os.path.join(cwd, "%d.HDR" % n), "rb") as f:
                        data = f.read()
                except OSError as error:
                    data = "not opened: %s" % error.strerror
                reads += 1
                if data != self.reference[n] and len(bad) < 10:
                    bad.append("%d.HDR: %s" % (n, data if isinstance(data, str)
                                               else "%d bytes" % len(data)))
        bad.append(reads)

    def pairs_case(self):
        label = "pairs of runs, one ended at random"
        cwd = self.directory("pairs")
        self.plant_reference(cwd)
        stop = threading.Event()
        bad = []
        reader = threading.Thread(target=self.reader, args=(cwd, stop, bad))
        reader.start()
        rng = random.Random(30)
        statuses = {}
        odd = []
        pairs = 0
        deadline = time.monotonic() + PAIRS_SECONDS
        try:
            while pairs < PAIRS and time.monotonic() < deadline:
                pairs += 1
                both = [subprocess.Popen([self.korviden, "PELLMORE", "-q"], cwd=cwd,
                                         env=environment(self.bbs), stdin=subprocess.DEVNULL,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                         preexec_fn=runs.no_core_dumps) for _ in range(2)]
                victim = rng.randrange(2)
                ending = rng.choice((signal.SIGTERM, signal.SIGINT, signal.SIGKILL))
                time.sleep(rng.uniform(0, 0.012))
                both[victim].send_signal(ending)
                for index, process in enumerate(both):
                    _, errors = process.communicate(timeout=runs.RUN_TIMEOUT)
                    status = process.returncode
                    statuses[status] = statuses.get(status, 0) + 1
                    fine = status == 0 and not errors or \
                        status == 1 and errors.decode() == busy_line(cwd) or \
                        index == victim and status == -ending
                    if not fine and len(odd) < 5:
                        odd.append("status %d, %r" % (status, errors))
        finally:
            stop.set()
            reader.join()
        reads = bad.pop()
        print("%d pairs, %d reads, statuses %s" % (pairs, reads, sorted(statuses.items())))
        self.check(label + ": every read gives the whole header", not bad, "; ".join(bad))
        self.check(label + ": the reader read", reads > 0)
        self.check(label + ": each run completes, finds the other, or is ended", not odd,
                   "; ".join(odd))
        done = self.run(cwd)
        self.check(label + ": the clean run after them: status 0", done.returncode == 0,
                   repr(done.stderr))
        self.check_clean(label, cwd)

    # --- leftovers of every kind -------------------------------------------------

    def leftover_case(self, kind, plant, as_nobody=False):
        label = "a leftover 2.HD$ that is " + kind
        cwd = self.directory("leftover-" + kind.replace(" ", "-").replace("'", ""))
        elsewhere = os.path.join(cwd + "-elsewhere")
        os.mkdir(elsewhere)
        kept = os.path.join(elsewhere, "kept")
        with open(kept, "wb") as f:
            f.write(b"not the run's\r\n")
        leftover = os.path.join(cwd, "2.HD$")
        plant(leftover, kept)
        extra = {}
        if as_nobody:
            os.chown(cwd, NOBODY, NOBODY)
            extra = dict(user=NOBODY, group=NOBODY)
        done = self.run(cwd, **extra)
        self.check(label + ": status 0", done.returncode == 0,
                   "status %d, %r" % (done.returncode, done.stderr))
        header = os.path.join(cwd, "2.HDR")
        status = os.lstat(header) if os.path.lexists(header) else None
        self.check(label + ": 2.HDR is a plain file of the run's own",
                   status is not None and stat.S_ISREG(status.st_mode) and
                   status.st_nlink == 1 and status.st_ino != os.stat(kept).st_ino)
        self.check_clean(label, cwd)
        with open(kept, "rb") as f:
            self.check(label + ": what it linked to is as it was",
                       f.read() == b"not the run's\r\n" and os.stat(kept).st_nlink == 1)
        self.check(label + ": nothing made where it pointed", os.listdir(elsewhere) == ["kept"])

    def leftover_cases(self):
        def plain(mode):
            def plant(path, kept):
                with open(path, "wb") as f:
                    f.write(b"left over\r\n")
                os.chmod(path, mode)
            return plant

        def a_socket(path, kept):
            made = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
            made.bind(path)
            made.close()

        cases = [
            ("a read-only file", plain(0o444)),
            ("a hard link", lambda path, kept: os.link(kept, path)),
            ("a link to a file", lambda path, kept: os.symlink(kept, path)),
            ("a link to nothing",
             lambda path, kept: os.symlink(os.path.join(os.path.dirname(kept), "none"), path)),
            ("a FIFO", lambda path, kept: os.mkfifo(path)),
            ("a socket", a_socket),
        ]
        for kind, plant in cases:
            self.leftover_case(kind, plant)
        if os.geteuid() != 0:
            print("SKIP: a leftover that is a character device, or another user's: not root")
            return
        self.leftover_case("a character device",
                           lambda path, kept: os.mknod(path, 0o666 | stat.S_IFCHR,
                                                       os.makedev(1, 3)))

        # A root run's leftover, found by the sysop's run in the sysop's own
        # directory: another user's file, which that run cannot write.
        def roots(path, kept):
            plain(0o644)(path, kept)
            os.chown(path, 0, 0)
        self.leftover_case("another user's file", roots, as_nobody=True)

    def directory_case(self):
        label = "a directory 2.HD$"
        cwd = self.directory("leftover-directory")
        os.mkdir(os.path.join(cwd, "2.HD$"))
        with open(os.path.join(cwd, "2.HDR"), "wb") as f:
            f.write(b"old header\r\n")
        done = self.run(cwd)
        self.check(label + ": status 1", done.returncode == 1, "status %d" % done.returncode)
        self.check(label + ": the error names it",
                   done.stderr.decode().startswith(
                       "korviden: error 75 on accessing 2.HDR: %s/2.HD$: " % cwd),
                   repr(done.stderr))
        with open(os.path.join(cwd, "2.HDR"), "rb") as f:
            self.check(label + ": the old 2.HDR stays", f.read() == b"old header\r\n")
        self.check(label + ": the directory stays", os.path.isdir(os.path.join(cwd, "2.HD$")))

    def unwritable_case(self):
        label = "a directory the run cannot write"
        cwd = self.directory("unwritable")
        extra = {}
        if os.geteuid() == 0:
            os.chown(cwd, NOBODY, NOBODY)
            extra = dict(user=NOBODY, group=NOBODY)
        os.chmod(cwd, 0o555)
        try:
            done = self.run(cwd, **extra)
        finally:
            os.chmod(cwd, 0o755)
        self.check(label + ": status 1", done.returncode == 1, "status %d" % done.returncode)
        self.check(label + ": the error names the lock file",
                   done.stderr.decode() == "korviden: error 75 on accessing %s: %s/%s: "
                   "Permission denied\n" % (LOCK, cwd, LOCK), repr(done.stderr))
        self.check(label + ": nothing written", sorted(os.listdir(cwd)) == ["PELLMORE.CFG"])


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    runs.need_strace()

    def cases(suite):
        os.chmod(suite.work, 0o755)  # for the runs as another user
        suite.make_reference()
        held = threading.Thread(target=suite.second_run_case)
        held.start()  # its 3 s hold passes while the other cases run
        suite.pairs_case()
        suite.leftover_cases()
        suite.directory_case()
        suite.unwritable_case()
        held.join()

    return runs.run_suite(Suite, *sys.argv[1:], "korviden-shared.", cases)


if __name__ == "__main__":
    sys.exit(main())
