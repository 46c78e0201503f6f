#include "platform/posix/posix_host.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <utility>

#include "platform/file_errors.h"
#include "platform/memory.h"
#include "platform/posix/posix_clock.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/signals.h"
#include "platform/posix/terminal.h"

// The build asks for 64-bit offsets, inode numbers and times on every target
// (_FILE_OFFSET_BITS, _TIME_BITS); a target that lost them would refuse a
// database over 2 GiB, fail to list a directory of large inode numbers and
// fail on a date after January 2038, all silently.
static_assert(sizeof(off_t) == 8, "off_t must be 64 bits wide: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(ino_t) == 8, "ino_t must be 64 bits wide: build with _FILE_OFFSET_BITS=64");
static_assert(sizeof(time_t) == 8, "time_t must be 64 bits wide: build with _TIME_BITS=64");

namespace korviden {

namespace {

void IgnoreSignal(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_IGN;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// Hands every byte to the file; 0 or the errno of the failure. A write that
// stores nothing at all counts as a full disk.
int WriteEveryByte(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t stored = write(fd, bytes.data(), bytes.size());
    if (stored < 0 && errno == EINTR) continue;
    if (stored < 0) return errno;
    if (stored == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(stored));
  }
  return 0;
}

// Standard output and error: a reader that is slow is waited for; on a
// failure the rest of the bytes is lost. 0 or the errno of the failure.
int WriteStream(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t stored = write(fd, bytes.data(), bytes.size());
    if (stored > 0) {
      bytes.remove_prefix(static_cast<size_t>(stored));
    } else if (stored < 0 && errno == EINTR) {
      continue;
    } else if (stored < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return errno;
    } else {
      return stored < 0 ? errno : ENOSPC;
    }
  }
  return 0;
}

}  // namespace

DosError PosixHost::ReadSome(SystemFile fd, uint64_t offset, char* into, size_t length,
                             size_t* got) {
  for (;;) {
    const ssize_t n = pread(static_cast<int>(fd), into, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return PosixError(errno, FileAction::kReading);
    *got = static_cast<size_t>(n);
    return kNoError;
  }
}

DosError PosixHost::WriteAll(SystemFile fd, std::string_view bytes) {
  return PosixError(WriteEveryByte(static_cast<int>(fd), bytes), FileAction::kWriting);
}

// After EINTR the descriptor is closed all the same (Linux); nothing to redo.
DosError PosixHost::CloseFile(SystemFile fd, FileAction action) {
  if (close(static_cast<int>(fd)) != 0 && errno != EINTR) return PosixError(errno, action);
  return kNoError;
}

PosixHost::PosixHost() : PosixHost(EnvironmentDrives()) {}

PosixHost::PosixHost(DriveMap drives) : drives_(std::move(drives)) {
  ArmMemoryExhaustion(EndForWantOfMemory);
  IgnoreSignal(SIGPIPE);
  IgnoreSignal(SIGXFSZ);
  InstallSignalHandlers();
}

PosixHost::~PosixHost() = default;

std::optional<std::string> PosixHost::GetEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

namespace {

FileIdentity IdentityOf(const struct stat& status) {
  return {static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino)};
}

}  // namespace

// access() asks the kernel the question the create will ask, for the
// process's own user: a read-only mount fails it even for root.
DosError PosixHost::InspectOutputPath(std::string_view path, OutputPlace* place) {
  const std::string file(path);
  const size_t slash = file.rfind('/');
  const std::string directory = slash == std::string::npos ? "."
                                : slash == 0               ? "/"
                                                           : file.substr(0, slash);
  OutputPlace found;
  found.path = file;
  found.name = slash == std::string::npos ? file : file.substr(slash + 1);
  struct stat status {};
  if (stat(directory.c_str(), &status) != 0) return DosError(kPathNotFound.number(), errno);
  if (!S_ISDIR(status.st_mode)) return DosError(kPathNotFound.number(), ENOTDIR);
  found.directory = IdentityOf(status);
  if (found.name.empty() || found.name == "." || found.name == "..") {
    return DosError(kAccessDenied.number(), EISDIR);
  }
  if (stat(file.c_str(), &status) == 0) {
    if (S_ISDIR(status.st_mode)) return DosError(kAccessDenied.number(), EISDIR);
    found.exists = true;
    found.plainFile = S_ISREG(status.st_mode);
    found.file = IdentityOf(status);
  }
  if (access(directory.c_str(), W_OK | X_OK) != 0) return DosError(kAccessDenied.number(), errno);
  if (stat(".", &status) == 0) found.inCurrentDirectory = IdentityOf(status) == found.directory;
  *place = std::move(found);
  return kNoError;
}

std::string PosixHost::DescribeError(DosError error) {
  if (error.cause() == 0) return "";
  return std::strerror(error.cause());
}

// --- Time --------------------------------------------------------------------

uint64_t PosixHost::MonotonicMs() {
  return MonotonicMilliseconds();
}

void PosixHost::WaitAtMost(uint64_t ms) {
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  nanosleep(&pause, nullptr);  // cut short by a signal: looked at next round
}

// --- Terminal, keyboard and signals -----------------------------------------

void PosixHost::OpenDevice() {
  terminal_ = Terminal::Open();
}
bool PosixHost::CanPaint() {
  return terminal_->CanPaint();
}
bool PosixHost::KeyWaiting() {
  return terminal_->KeyWaiting();
}
std::optional<Key> PosixHost::TakeKey() {
  return terminal_->TakeKey();
}
void PosixHost::FlushKeyboard() {
  terminal_->FlushKeyboard();
}
void PosixHost::Present(const ScreenImage& image) {
  terminal_->Present(image);
}
void PosixHost::RestoreDevice() {
  terminal_->Restore();
}

// A reader that has gone away (EPIPE) is no failure of ours.
DosError PosixHost::WriteStdout(std::string_view bytes) {
  const int error = WriteStream(STDOUT_FILENO, bytes);
  return error == 0 || error == EPIPE ? kNoError : PosixError(error, FileAction::kWriting);
}
void PosixHost::WriteStderr(std::string_view bytes) {
  WriteStream(STDERR_FILENO, bytes);
}

// A question about the display is no reason to take the terminal.
bool PosixHost::IsMonochromeDisplay() {
  return EnvironmentTraits().monochrome;
}

int PosixHost::PendingSignal() {
  return korviden::PendingSignal();
}

void PosixHost::ShareTemporaryFile(const std::string& path) {
  korviden::ShareTemporaryFile(path);
}

void PosixHost::DieBySignal(int signal) {
  korviden::DieBySignal(signal);
}

}  // namespace korviden
