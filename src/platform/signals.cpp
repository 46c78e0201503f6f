#include "platform/signals.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace korviden {

namespace {

static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free,
              "signal handlers need lock-free atomics");

constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

std::atomic<int> pendingSignal{0};
std::atomic<bool> continued{false};
std::atomic<bool> givenBack{false};
std::atomic<bool> resized{false};

// Written by the main flow only while SIGTSTP is blocked, read by the stop
// handler only.
struct SharedRestore {
  int fd = -1;
  bool restoreModes = false;
  struct termios modes {};
  char bytes[kSuspendRestoreBytes] = {};
  size_t length = 0;
};
SharedRestore shared;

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
void SuspendProcess(int) {
  const int savedErrno = errno;
  bool gaveBack = false;
  if (shared.fd >= 0 && tcgetpgrp(shared.fd) == getpgrp()) {
    WriteAllFromHandler(shared.fd, shared.bytes, shared.length);
    if (shared.restoreModes) tcsetattr(shared.fd, TCSANOW, &shared.modes);
    gaveBack = true;
  }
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

void Install(int signal, void (*handler)(int), bool keepIgnored) {
  struct sigaction old {};
  if (keepIgnored && sigaction(signal, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(signal, &action, nullptr);
}

// Blocks SIGTSTP for its lifetime, so that the stop handler never sees the
// shared restore half written.
class StopBlocked {
 public:
  StopBlocked() {
    sigset_t tstp;
    sigemptyset(&tstp);
    sigaddset(&tstp, SIGTSTP);
    sigprocmask(SIG_BLOCK, &tstp, &saved_);
  }
  ~StopBlocked() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  StopBlocked(const StopBlocked&) = delete;
  StopBlocked& operator=(const StopBlocked&) = delete;

 private:
  sigset_t saved_;
};

}  // namespace

void InstallSignalHandlers() {
  for (int signal : kEndingSignals) Install(signal, NoteEndingSignal, true);
  Install(SIGTSTP, SuspendProcess, true);
  Install(SIGCONT, NoteContinue, false);
  Install(SIGWINCH, NoteResize, false);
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
  StopBlocked blocked;
  shared.fd = restore.fd;
  shared.restoreModes = restore.restoreModes;
  shared.modes = restore.modes;
  shared.length = std::min(restore.bytes.size(), kSuspendRestoreBytes);
  if (shared.length > 0) std::memcpy(shared.bytes, restore.bytes.data(), shared.length);
}

bool TakeContinued(bool* terminalGivenBack) {
  if (!continued.exchange(false)) return false;
  *terminalGivenBack = givenBack.exchange(false);
  return true;
}

bool TakeResized() {
  return resized.exchange(false);
}

}  // namespace korviden
