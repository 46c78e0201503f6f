#include "platform/posix/signals.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "pty_child.h"

namespace korviden {
namespace {

constexpr std::string_view kRestoreBytes = "<given back>";

volatile bool keepGoing = true;

// Deep enough to overflow any stack; the frame cannot be folded away.
int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (!keepGoing) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

// In a child whose terminal is a pseudo-terminal: the handlers installed,
// the terminal in raw modes with the restore shared, then `die` is run.
int CrashWithTheTerminalTaken(void (*die)()) {
  struct rlimit noCore {};
  setrlimit(RLIMIT_CORE, &noCore);
  const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
  struct termios original;
  if (tty < 0 || tcgetattr(tty, &original) != 0) return 2;
  InstallSignalHandlers();
  struct termios raw = original;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO);
  tcsetattr(tty, TCSANOW, &raw);
  ShareSuspendRestore({.fd = tty, .restoreModes = true, .modes = original, .bytes = kRestoreBytes});
  die();
  return 3;  // not reached
}

struct FatalCase {
  const char* what;
  void (*die)();
  int signal;
};

// A stack overflow is handled on the alternate stack; an abort, as from a
// failed assertion or std::terminate; a fault raised by hand.
TEST(FatalSignals, GiveTheTerminalBackAndStillEndTheProcess) {
  const FatalCase cases[] = {
      {"stack overflow", [] { Recurse(0); }, SIGSEGV},
      {"abort", [] { std::abort(); }, SIGABRT},
      {"floating-point fault", [] { raise(SIGFPE); }, SIGFPE},
  };
  for (const FatalCase& c : cases) {
    SCOPED_TRACE(c.what);
    const test_support::PtyRun run =
        test_support::RunInPseudoTerminal([&c] { return CrashWithTheTerminalTaken(c.die); });
    ASSERT_TRUE(WIFSIGNALED(run.status)) << run.status;
    EXPECT_EQ(WTERMSIG(run.status), c.signal);
    EXPECT_NE(run.output.find(kRestoreBytes), std::string::npos) << run.output;
    EXPECT_TRUE(test_support::SameModes(run.before, run.after));
  }
}

// What the handlers note, read by the main flow: each resize and continue
// taken once, however many came, and the first ending signal kept. In a
// child, as the notes last for the process.
TEST(SignalNotes, AreTakenOnceAndTheFirstEndingSignalIsKept) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    InstallSignalHandlers();
    bool givenBack = true;
    int failed = 0;
    failed |= TakeResized() || TakeContinued(&givenBack) || PendingSignal() != 0;
    raise(SIGWINCH);
    raise(SIGWINCH);
    failed |= (!TakeResized() || TakeResized()) << 1;
    raise(SIGCONT);
    failed |= (!TakeContinued(&givenBack) || givenBack || TakeContinued(&givenBack)) << 2;
    raise(SIGTERM);
    raise(SIGINT);
    failed |= (PendingSignal() != SIGTERM) << 3;
    _exit(failed);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "failed checks (bits): " << WEXITSTATUS(status);
}

// A stop tells, once continued, whether the terminal was given back before
// it: so after a stop that gave it back, a plain continue does not say so
// again, and neither does a stop with no terminal shared. In a pseudo-
// terminal whose session is the child's own, so that the stop itself is
// discarded (an orphaned process group does not stop) and only the
// handler's work remains.
TEST(SignalNotes, AContinueTellsWhetherItsStopGaveTheTerminalBack) {
  const test_support::PtyRun run = test_support::RunInPseudoTerminal([] {
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    if (tty < 0) return 2;
    InstallSignalHandlers();
    ShareSuspendRestore({.fd = tty, .bytes = kRestoreBytes});
    int failed = 0;
    bool givenBack = false;
    raise(SIGTSTP);
    failed |= (!TakeContinued(&givenBack) || !givenBack) << 2;
    raise(SIGCONT);
    failed |= (!TakeContinued(&givenBack) || givenBack) << 3;
    ShareSuspendRestore({});
    raise(SIGTSTP);
    failed |= (!TakeContinued(&givenBack) || givenBack) << 4;
    return failed;
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0) << "failed checks (bits): " << WEXITSTATUS(run.status);
  EXPECT_NE(run.output.find(kRestoreBytes), std::string::npos) << run.output;
}

}  // namespace
}  // namespace korviden
