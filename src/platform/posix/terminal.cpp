#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/posix/posix_clock.h"
#include "platform/posix/signals.h"

namespace korviden {

namespace {

std::string_view Environment(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? std::string_view() : std::string_view(value);
}

}  // namespace

int PollTimeoutMs(uint64_t deadline, uint64_t now) {
  if (deadline <= now) return 0;
  return static_cast<int>(std::min<uint64_t>(deadline - now, INT_MAX));
}

TerminalTraits EnvironmentTraits() {
  return TraitsOf({.term = Environment("TERM"),
                   .noColor = Environment("NO_COLOR"),
                   .lcAll = Environment("LC_ALL"),
                   .lcCtype = Environment("LC_CTYPE"),
                   .lang = Environment("LANG")});
}

std::unique_ptr<Terminal> Terminal::Open() {
  const int fd = open("/dev/tty", O_RDWR | O_CLOEXEC | O_NOCTTY);
  return std::unique_ptr<Terminal>(new Terminal(fd, EnvironmentTraits()));
}

Terminal::Terminal(int fd, const TerminalTraits& traits) : fd_(fd), traits_(traits) {
  if (fd_ < 0) return;
  if (tcgetattr(fd_, &original_) != 0) {  // not a terminal after all
    close(fd_);
    fd_ = -1;
    return;
  }
  haveModes_ = true;
  size_ = QuerySize();
}

Terminal::~Terminal() {
  Restore();
  if (fd_ >= 0) close(fd_);
}

bool Terminal::InForeground() const {
  return fd_ >= 0 && !gone_ && tcgetpgrp(fd_) == getpgrp();
}

// Keys come byte by byte without echo and without waiting; Enter gives 13
// and Ctrl-S and Ctrl-Q are keys, not flow control. ISIG stays, so that
// Ctrl-C, Ctrl-\ and Ctrl-Z still signal. Output processing is left as it
// was found.
void Terminal::TakeRawMode() {
  if (!haveModes_ || raw_ || !InForeground()) return;
  struct termios raw = original_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | INPCK);
  raw.c_cc[VMIN] = 0;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(fd_, TCSANOW, &raw) != 0) return;
  raw_ = modesTaken_ = true;
  ShareWithStopHandler();
}

// After a stop (the shell had the terminal meanwhile) or a resize, the modes
// are taken again and the screen is repainted whole: by the next frame, or
// at once from a key call, which may be all the program does for a while.
void Terminal::CatchUpWithSignals(bool repaintNow) {
  bool givenBack = false;
  bool changed = false;
  if (TakeContinued(&givenBack)) {
    raw_ = false;
    if (givenBack) modesTaken_ = painted_ = false;
    changed = true;
  }
  if (TakeResized()) changed = true;
  if (changed) {
    size_ = QuerySize();
    ForgetShown(shown_);
    ShareWithStopHandler();
  }
  TakeRawMode();
  if (repaintNow && presented_ && !shown_.valid && CanPaint() && InForeground()) {
    const ScreenImage last = shown_.image;
    PaintFrame(last);
  }
}

void Terminal::ReadWaitingBytes() {
  if (!raw_ || gone_) return;
  char buffer[256];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno != EAGAIN) gone_ = true;
    if (got <= 0) return;
    decoder_.Feed(std::string_view(buffer, static_cast<size_t>(got)), MonotonicMilliseconds());
  }
}

bool Terminal::KeyWaiting() {
  if (fd_ < 0) return false;
  CatchUpWithSignals(true);
  ReadWaitingBytes();
  return decoder_.HasBytes();
}

std::optional<Key> Terminal::TakeKey() {
  if (fd_ < 0) return std::nullopt;
  CatchUpWithSignals(true);
  ReadWaitingBytes();
  for (;;) {
    const uint64_t now = MonotonicMilliseconds();
    if (std::optional<Key> key = decoder_.Take(now)) return key;
    if (!decoder_.HasBytes()) return std::nullopt;
    // Bytes that may start a key sequence: the rest of it follows at once
    // or not at all.
    pollfd input{.fd = fd_, .events = POLLIN, .revents = 0};
    const int ready = raw_ && !gone_ ? poll(&input, 1, PollTimeoutMs(decoder_.DecideBy(), now)) : 0;
    if (ready > 0 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) gone_ = true;
    if (ready == 0 || gone_)
      return decoder_.Take(std::max(MonotonicMilliseconds(), decoder_.DecideBy()));
    if (ready > 0) ReadWaitingBytes();
  }
}

void Terminal::FlushKeyboard() {
  if (fd_ < 0) return;
  CatchUpWithSignals(true);
  ReadWaitingBytes();
  decoder_.Clear();
}

void Terminal::Present(const ScreenImage& image) {
  if (!CanPaint() || gone_) return;
  CatchUpWithSignals(false);
  if (!InForeground()) {  // shown whole once the program is in front again
    shown_.image = image;
    ForgetShown(shown_);
    presented_ = true;
    ShareWithStopHandler();
    return;
  }
  PaintFrame(image);
}

void Terminal::PaintFrame(const ScreenImage& image) {
  const RenderStyle style{.colour = !traits_.monochrome, .utf8 = traits_.utf8};
  const std::string bytes = RenderFrame(image, size_, style, shown_);
  presented_ = true;
  if (bytes.empty()) return;
  painted_ = true;  // before the write: a stop or a crash in the middle still restores
  ShareWithStopHandler();
  Send(bytes);
}

// One write per frame; only a signal or a short write makes more.
void Terminal::Send(std::string_view bytes) {
  std::string_view rest = bytes;
  while (!rest.empty() && !gone_) {
    const ssize_t written = write(fd_, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      gone_ = true;  // hung up: the terminal is not used again
      return;
    }
    rest.remove_prefix(static_cast<size_t>(written));
  }
}

// The restore bytes are made whenever what they depend on changes, so that
// giving the terminal back never needs memory: an ending for want of it
// must still restore.
void Terminal::ShareWithStopHandler() {
  if (painted_) {
    restoreBytes_ = RestoreSequence(shown_.image, size_);
  } else {
    restoreBytes_.clear();
  }
  ShareSuspendRestore(
      {.fd = fd_, .restoreModes = modesTaken_, .modes = original_, .bytes = restoreBytes_});
}

// The restore bytes go out while our modes still hold; the modes are set
// at once (TCSANOW), so that keys typed ahead stay for the shell and a
// terminal that no longer drains cannot hold the end up.
void Terminal::Restore() {
  if (fd_ < 0) return;
  ShareSuspendRestore({});
  if (InForeground()) {
    if (painted_) Send(restoreBytes_);
    if (modesTaken_) tcsetattr(fd_, TCSANOW, &original_);
  }
  raw_ = modesTaken_ = painted_ = presented_ = false;
  ForgetShown(shown_);
  decoder_.Clear();
}

TerminalSize Terminal::QuerySize() const {
  winsize size{};
  if (ioctl(fd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) {
    return TerminalSize{};  // a line that cannot tell: taken as the PC's screen
  }
  return TerminalSize{size.ws_row, size.ws_col};
}

}  // namespace korviden
