#include "platform/posix/signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/crash_path.h"
#include "platform/memory.h"

namespace korviden {

namespace {

// Every signal whose default action ends the process is taken in the
// ordered way, the header in the making removed, except SIGPIPE and
// SIGXFSZ, which the platform ignores so that they come back as write
// errors, and the fatal ones below, which cannot wait for the next check.
constexpr int kEndingSignals[] = {
    SIGINT,    SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGPOLL
    SIGPOLL,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS, SIGTRAP};

// The ending signals and the real-time ones, which end the process too.
template <typename Use>
void ForEachEndingSignal(Use use) {
  for (int signal : kEndingSignals) use(signal);
#if defined(SIGRTMIN) && defined(SIGRTMAX)
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) use(signal);
#endif
}

// Static, so that it is there without an allocation; far above what the
// fatal handler needs, with room for large processor register sets.
alignas(64) char alternateStack[64 * 1024];

// What the handlers and the main flow share is volatile std::sig_atomic_t,
// the one type that is read and written whole across a handler on every
// target: std::atomic<int> is not lock-free everywhere (32-bit ARM before
// ARMv6 has no atomic exchange). The handlers only count events; the main
// flow keeps the counts it has seen and never writes a shared count, so no
// event that comes while it takes one is lost. No handler here interrupts
// another (each blocks all their signals), so a count is never written by
// two at once.
using Shared = volatile std::sig_atomic_t;
static_assert(sizeof(std::sig_atomic_t) >= sizeof(int), "a signal number fits a sig_atomic_t");

Shared pendingSignal = 0;
Shared continuedCount = 0;
Shared givenBackCount = 0;  // continues after which the terminal had been given back
Shared resizedCount = 0;

// The main flow's side.
std::sig_atomic_t seenContinued = 0;
std::sig_atomic_t seenGivenBack = 0;
std::sig_atomic_t seenResized = 0;

void Count(Shared& count) {
  count = count == SIG_ATOMIC_MAX ? 0 : count + 1;
}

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
Shared publishedCopy = 0;

const SharedRestore& PublishedRestore() {
  const int copy = publishedCopy;
  std::atomic_signal_fence(std::memory_order_acquire);
  return sharedCopies[copy];
}

// The temporary file in the making.
CrashPath<char, 4096> temporaryFile;

void NoteEndingSignal(int signal) {
  if (pendingSignal == 0) pendingSignal = signal;
}

void NoteResize(int) {
  Count(resizedCount);
}
void NoteContinue(int) {
  Count(continuedCount);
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
  const SharedRestore& shared = PublishedRestore();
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
  if (gaveBack) Count(givenBackCount);
  Count(continuedCount);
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

// Every handler installed here blocks all their signals while it runs.
void BlockHandledSignals(sigset_t* set) {
  sigemptyset(set);
  ForEachEndingSignal([set](int signal) { sigaddset(set, signal); });
  for (int signal : {SIGTSTP, SIGCONT, SIGWINCH}) sigaddset(set, signal);
}

void Install(int signal, void (*handler)(int), bool keepIgnored) {
  struct sigaction old {};
  if (keepIgnored && sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  BlockHandledSignals(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void InstallSignalHandlers() {
  ForEachEndingSignal([](int signal) { Install(signal, NoteEndingSignal, true); });
  Install(SIGTSTP, SuspendProcess, true);
  Install(SIGCONT, NoteContinue, false);
  Install(SIGWINCH, NoteResize, false);
  UseAlternateStack();
  for (int signal : kFatalSignals) InstallFatal(signal);
}

int PendingSignal() {
  return pendingSignal;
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
  const int next = 1 - publishedCopy;
  SharedRestore& copy = sharedCopies[next];
  copy.fd = restore.fd;
  copy.restoreModes = restore.restoreModes;
  copy.modes = restore.modes;
  copy.length = std::min(restore.bytes.size(), kSuspendRestoreBytes);
  if (copy.length > 0) std::memcpy(copy.bytes, restore.bytes.data(), copy.length);
  std::atomic_signal_fence(std::memory_order_release);  // the copy whole before it is published
  publishedCopy = next;
}

void ShareTemporaryFile(std::string_view path) {
  temporaryFile.Publish(path);
}

void RemoveSharedTemporaryFile() {
  const char* path = temporaryFile.Current();
  if (path[0] != '\0') unlink(path);
}

void GiveTerminalBack() {
  GiveBackShared();
}

// A stop that comes between the two reads is counted as given back now and
// as a plain continue next time: the terminal is taken again either way.
bool TakeContinued(bool* terminalGivenBack) {
  const std::sig_atomic_t continued = continuedCount;
  if (continued == seenContinued) return false;
  seenContinued = continued;
  const std::sig_atomic_t givenBack = givenBackCount;
  *terminalGivenBack = givenBack != seenGivenBack;
  seenGivenBack = givenBack;
  return true;
}

bool TakeResized() {
  const std::sig_atomic_t resized = resizedCount;
  if (resized == seenResized) return false;
  seenResized = resized;
  return true;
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
