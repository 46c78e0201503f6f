#include "platform/posix/signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace korviden {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free atomics");

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

// Static, so that it is there without an allocation; far above what the
// fatal handler needs, with room for large processor register sets.
alignas(64) char alternateStack[64 * 1024];

std::atomic<int> pendingSignal{0};
std::atomic<bool> continued{false};
std::atomic<bool> givenBack{false};
std::atomic<bool> resized{false};

// Two copies: the main flow fills the one not in use and then publishes it,
// so that a handler, which may interrupt it anywhere (a fault, too), always
// reads a whole one.
struct SharedRestore {
  int fd = -1;
  bool restoreModes = false;
  struct termios modes {};
  char bytes[kSuspendRestoreBytes] = {};
  size_t length = 0;
};
SharedRestore sharedCopies[2];
std::atomic<int> publishedCopy{0};

const SharedRestore& Shared() {
  return sharedCopies[publishedCopy.load()];
}

// The temporary file in the making, published the same way.
struct SharedPath {
  char path[4096] = {};  // empty: none
};
SharedPath temporaryCopies[2];
std::atomic<int> publishedTemporary{0};

void NoteEndingSignal(int signal) {
  int none = 0;
  pendingSignal.compare_exchange_strong(none, signal);
}

void NoteResize(int) {
  resized = true;
}
void NoteContinue(int) {
  continued = true;
}

void WriteAllFromHandler(int fd, const char* bytes, size_t length) {
  while (length > 0) {
    const ssize_t written = write(fd, bytes, length);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return;
    bytes += written;
    length -= static_cast<size_t>(written);
  }
}

// The terminal is given back only while the program holds it: from the
// background, setting modes would stop the process with SIGTTOU instead.
bool GiveBackShared() {
  const SharedRestore& shared = Shared();
  if (shared.fd < 0 || tcgetpgrp(shared.fd) != getpgrp()) return false;
  WriteAllFromHandler(shared.fd, shared.bytes, shared.length);
  if (shared.restoreModes) tcsetattr(shared.fd, TCSANOW, &shared.modes);
  return true;
}

void SuspendProcess(int) {
  const int savedErrno = errno;
  const bool gaveBack = GiveBackShared();
  struct sigaction stop {};
  struct sigaction mine {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(SIGTSTP, &stop, &mine);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // the process stops here until SIGCONT
  sigaction(SIGTSTP, &mine, nullptr);
  givenBack = gaveBack;
  continued = true;
  errno = savedErrno;
}

// The default action comes back at once (SA_RESETHAND), so a second fault
// in here ends the process all the same. Raised again, the signal ends the
// process as it would have without the handler; a fault returned from runs
// its instruction again, now to the default action.
void DieOfFatalSignal(int signal) {
  GiveBackShared();
  RemoveSharedTemporaryFile();
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
}

void InstallFatal(int signal) {
  struct sigaction action {};
  action.sa_handler = DieOfFatalSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_ONSTACK | SA_RESETHAND;
  sigaction(signal, &action, nullptr);
}

void UseAlternateStack() {
  stack_t stack{};
  stack.ss_sp = alternateStack;
  stack.ss_size = sizeof alternateStack;
  sigaltstack(&stack, nullptr);
}

void Install(int signal, void (*handler)(int), bool keepIgnored) {
  struct sigaction old {};
  if (keepIgnored && sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  for (int signal : kEndingSignals) Install(signal, NoteEndingSignal, true);
  Install(SIGTSTP, SuspendProcess, true);
  Install(SIGCONT, NoteContinue, false);
  Install(SIGWINCH, NoteResize, false);
  UseAlternateStack();
  for (int signal : kFatalSignals) InstallFatal(signal);
}

int PendingSignal() {
  return pendingSignal.load();
}

void DieBySignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Only a signal whose default action does not end the process gets here.
  _exit(128 + signal);
}

void ShareSuspendRestore(const SuspendRestore& restore) {
  const int next = 1 - publishedCopy.load();
  SharedRestore& copy = sharedCopies[next];
  copy.fd = restore.fd;
  copy.restoreModes = restore.restoreModes;
  copy.modes = restore.modes;
  copy.length = std::min(restore.bytes.size(), kSuspendRestoreBytes);
  if (copy.length > 0) std::memcpy(copy.bytes, restore.bytes.data(), copy.length);
  publishedCopy.store(next);
}

void ShareTemporaryFile(std::string_view path) {
  const int next = 1 - publishedTemporary.load();
  SharedPath& copy = temporaryCopies[next];
  const size_t length = path.size() < sizeof copy.path ? path.size() : 0;
  if (length > 0) std::memcpy(copy.path, path.data(), length);
  copy.path[length] = '\0';
  publishedTemporary.store(next);
}

void RemoveSharedTemporaryFile() {
  const SharedPath& shared = temporaryCopies[publishedTemporary.load()];
  if (shared.path[0] != '\0') unlink(shared.path);
}

void GiveTerminalBack() {
  GiveBackShared();
}

bool TakeContinued(bool* terminalGivenBack) {
  if (!continued.exchange(false)) return false;
  *terminalGivenBack = givenBack.exchange(false);
  return true;
}

bool TakeResized() {
  return resized.exchange(false);
}

// The terminal comes back as a fatal signal would give it back: without an
// allocation.
void EndForWantOfMemory() {
  GiveTerminalBack();
  RemoveSharedTemporaryFile();
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, kOutOfMemoryLine.data(), kOutOfMemoryLine.size());
  _exit(1);
}

}  // namespace korviden
