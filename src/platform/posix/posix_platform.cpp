#include "platform/posix/posix_platform.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>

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
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t stored = write(fd, bytes.data(), bytes.size());
    if (stored < 0 && errno == EINTR) continue;
    if (stored < 0) return errno;
    if (stored == 0) return ENOSPC;
    bytes.remove_prefix(static_cast<size_t>(stored));
  }
  return 0;
}

// Standard output and error: a reader that is slow is waited for, one that
// has gone away loses the rest of the bytes.
void WriteStream(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t stored = write(fd, bytes.data(), bytes.size());
    if (stored > 0) {
      bytes.remove_prefix(static_cast<size_t>(stored));
    } else if (stored < 0 && errno == EINTR) {
      continue;
    } else if (stored < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd ready{fd, POLLOUT, 0};
      if (poll(&ready, 1, -1) < 0 && errno != EINTR) return;
    } else {
      return;
    }
  }
}

DosError ReadSome(SystemFile fd, uint64_t offset, char* into, size_t length, size_t* got) {
  for (;;) {
    const ssize_t n = pread(static_cast<int>(fd), into, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return PosixError(errno, FileAction::kReading);
    *got = static_cast<size_t>(n);
    return kNoError;
  }
}

DosError WriteAllToFile(SystemFile fd, std::string_view bytes) {
  return PosixError(WriteAll(static_cast<int>(fd), bytes), FileAction::kWriting);
}

// After EINTR the descriptor is closed all the same (Linux); nothing to redo.
DosError CloseFile(SystemFile fd, FileAction action) {
  if (close(static_cast<int>(fd)) != 0 && errno != EINTR) return PosixError(errno, action);
  return kNoError;
}

constexpr FileCalls kFileCalls{ReadSome, WriteAllToFile, CloseFile};

// Files are opened without blocking, so that a FIFO under a file's name
// cannot hang the run; what is kept is then made blocking again.
bool KeepBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags >= 0 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) == 0;
}

// An existing file opened for writing: a regular file with no other name,
// emptied (only when it holds bytes: emptying an empty file makes some file
// systems write it back at its close), or a character device.
bool TakeOverForWriting(int fd) {
  struct stat status;
  if (fstat(fd, &status) != 0) return false;
  if (S_ISCHR(status.st_mode)) return KeepBlocking(fd);
  if (!S_ISREG(status.st_mode) || status.st_nlink > 1) return false;
  return status.st_size == 0 || ftruncate(fd, 0) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// No spelling of the name was there: a missing file, or, when the directory
// itself is gone (or a drive names one that never was), a missing path.
DosError NotFound(const std::string& directory) {
  struct stat status;
  const bool there = stat(directory.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
  return DosError((there ? kFileNotFound : kPathNotFound).number(), ENOENT);
}

// The terminal comes back as a fatal signal would give it back: without an
// allocation.
[[noreturn]] void EndForWantOfMemory() {
  GiveTerminalBack();
  [[maybe_unused]] const ssize_t written =
      write(STDERR_FILENO, kOutOfMemoryLine.data(), kOutOfMemoryLine.size());
  _exit(1);
}

}  // namespace

PosixPlatform::PosixPlatform() : PosixPlatform(EnvironmentDrives()) {}

PosixPlatform::PosixPlatform(DriveMap drives) : resolver_(std::move(drives)), files_(kFileCalls) {
  ArmMemoryExhaustion(EndForWantOfMemory);
  IgnoreSignal(SIGPIPE);
  IgnoreSignal(SIGXFSZ);
  InstallSignalHandlers();
}

PosixPlatform::~PosixPlatform() {
  CloseAllFiles();
}

std::optional<std::string> PosixPlatform::GetEnvironment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

int64_t PosixPlatform::FreeMemory() {
  return FreeMemoryFrom(MeasureMemory());
}

// --- Files -------------------------------------------------------------------

// A name change (a create or a delete) right after another file operation
// in the same directory takes that operation's look at the directory: only
// a few instructions of the program ran between them, and another program's
// change in that moment could as well have come just after the look. A look
// serves only the operation right after it, so that every other operation
// looks afresh; an open always does, to see files that have just arrived.
DosError PosixPlatform::CaseVariants(const HostName& file, NameUse use,
                                     std::vector<std::string>* variants) {
  if (use == NameUse::kChanging && lookDirectory_ == file.directory &&
      operation_ - lookOperation_ == 1) {
    return resolver_.CaseVariants(file, variants, DosPathResolver::Look::kAsLastLookedAt);
  }
  lookOperation_ = operation_;
  lookDirectory_ = file.directory;
  return resolver_.CaseVariants(file, variants);
}

// The name as given, else the first of its case variants that opens.
DosError PosixPlatform::OpenFirstSpelling(const HostName& file, int* fd) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  *fd = open(file.Path().c_str(), kFlags);
  if (*fd >= 0) return kNoError;
  if (errno != ENOENT) return PosixError(errno, FileAction::kOpeningToRead);
  std::vector<std::string> variants;
  if (DosError unread = CaseVariants(file, NameUse::kOpening, &variants)) {
    return PosixError(unread.cause(), FileAction::kOpeningToRead);
  }
  for (const std::string& variant : variants) {
    *fd = open(JoinHostPath(file.directory, variant).c_str(), kFlags);
    if (*fd >= 0) return kNoError;
    if (errno != ENOENT) return PosixError(errno, FileAction::kOpeningToRead);
    resolver_.NoteMissing(file.directory, variant);
  }
  return NotFound(file.directory);
}

// "MYLIST." is the file MYLIST to DOS, unless a file of the exact name is there.
DosError PosixPlatform::OpenExisting(const HostName& file, int* fd) {
  const DosError error = OpenFirstSpelling(file, fd);
  if (error != kFileNotFound) return error;
  const std::optional<std::string> bare = WithoutEmptyExtension(file.name);
  return bare ? OpenFirstSpelling(HostName{file.directory, *bare}, fd) : error;
}

DosError PosixPlatform::OpenRead(std::string_view name, FileId* file) {
  BeginFileOperation();
  HostName host;
  if (DosError error = resolver_.Resolve(name, &host)) return AsOpenToReadError(error);
  int fd = -1;
  if (DosError error = OpenExisting(host, &fd)) return error;
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    return PosixError(error, FileAction::kOpeningToRead);
  }
  // Only a plain file holds what a host file or a configuration can be:
  // directories, FIFOs and sockets cannot be read at a position, and a
  // device such as /dev/zero may never end.
  if (!S_ISREG(status.st_mode) || !KeepBlocking(fd)) {
    close(fd);
    return DosError(kAccessDenied.number(), S_ISDIR(status.st_mode) ? EISDIR : 0);
  }
  *file = files_.Add(fd, false);
  return kNoError;
}

DosError PosixPlatform::ReadAt(FileId file, uint64_t offset, void* buffer, size_t length,
                               size_t* got) {
  BeginFileOperation();
  return files_.ReadAt(file, offset, buffer, length, got);
}

DosError PosixPlatform::CreateReplacing(std::string_view name, FileId* file) {
  BeginFileOperation();
  HostName host;
  if (DosError error = resolver_.Resolve(name, &host)) return error;
  // One file per name, whatever the case: an old "12.hdr" goes before
  // "12.HDR" is made. A directory of such a name is no file and stays. After
  // the platform's own deletion of the name this costs no directory read:
  // the case index knows what the platform changed. A directory that lets
  // us create but not list (write and search permission only) still gets
  // the file under the name as given.
  std::vector<std::string> variants;
  (void)CaseVariants(host, NameUse::kChanging, &variants);
  for (const std::string& variant : variants) {
    const std::string path = JoinHostPath(host.directory, variant);
    if (IsDirectory(path)) continue;
    if (unlink(path.c_str()) == 0) {
      resolver_.NoteDeleted(host.directory, variant);
    } else if (errno == ENOENT) {
      resolver_.NoteMissing(host.directory, variant);
    } else {
      return PosixError(errno, FileAction::kWriting);
    }
  }
  // The new file is a file of its own: a link under the name is not
  // followed, and a file with other names is not cut short, so no other file
  // is ever changed through it. Where no file of the name is left, O_EXCL
  // makes it new, which proves it ours and empty without a further look.
  const std::string path = host.Path();
  const int flags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  int fd = open(path.c_str(), flags | O_EXCL, 0666);
  bool made = fd >= 0;
  if (fd < 0 && errno == EEXIST) {
    fd = open(path.c_str(), flags, 0666);
    if (fd < 0 && errno == ELOOP) {
      if (unlink(path.c_str()) != 0) return PosixError(errno, FileAction::kWriting);
      fd = open(path.c_str(), flags | O_EXCL, 0666);
      made = fd >= 0;
    }
  }
  if (fd < 0) {
    // With O_CREAT, ENOENT can only mean that the directory went away.
    return errno == ENOENT ? kPathNotFound : PosixError(errno, FileAction::kWriting);
  }
  resolver_.NoteCreated(host);
  if (!made && !TakeOverForWriting(fd)) {
    close(fd);
    return kAccessDenied;
  }
  *file = files_.Add(fd, true);
  return kNoError;
}

DosError PosixPlatform::Write(FileId file, std::string_view bytes) {
  BeginFileOperation();
  return files_.Write(file, bytes);
}

DosError PosixPlatform::Close(FileId file) {
  BeginFileOperation();
  return files_.Close(file);
}

void PosixPlatform::CloseAllFiles() {
  files_.CloseAll();
}

DosError PosixPlatform::Delete(std::string_view name) {
  BeginFileOperation();
  HostName host;
  if (DosError error = resolver_.Resolve(name, &host)) return error;
  // The variants are looked up before anything is deleted, while the index
  // can still tell the platform's own changes from anybody else's.
  std::vector<std::string> variants;
  const DosError unread = CaseVariants(host, NameUse::kChanging, &variants);
  bool deleted = false;
  bool directoryMet = false;  // a directory of the name is no file, and stays
  DosError failure = kNoError;
  if (unlink(host.Path().c_str()) == 0) {
    deleted = true;
    resolver_.NoteDeleted(host.directory, host.name);
  } else if (errno == EISDIR) {
    directoryMet = true;
  } else if (errno != ENOENT) {
    failure = PosixError(errno, FileAction::kWriting);
  }
  for (const std::string& variant : variants) {
    const std::string path = JoinHostPath(host.directory, variant);
    if (IsDirectory(path)) {
      directoryMet = true;
    } else if (unlink(path.c_str()) == 0) {
      deleted = true;
      resolver_.NoteDeleted(host.directory, variant);
    } else if (errno == ENOENT) {
      resolver_.NoteMissing(host.directory, variant);
    } else if (failure == kNoError) {
      failure = PosixError(errno, FileAction::kWriting);
    }
  }
  if (unread) return DosError(kDirectoryNotRead.number(), unread.cause());
  if (failure != kNoError) return failure;
  if (deleted) return kNoError;
  return directoryMet ? kAccessDenied : NotFound(host.directory);
}

NameLocation PosixPlatform::Locate(std::string_view name) {
  NameLocation location = resolver_.Locate(name);
  // A relative path means little in a message read later: say where from.
  if (!location.unmappedDrive && !location.path.empty() && location.path.front() != '/') {
    char here[4096];
    if (getcwd(here, sizeof here) != nullptr) {
      std::string_view rest = location.path;
      while (rest.starts_with("./")) rest.remove_prefix(2);
      location.path = rest == "." ? std::string(here) : JoinHostPath(here, std::string(rest));
    }
  }
  return location;
}

std::string PosixPlatform::DescribeError(DosError error) {
  if (error.cause() == 0) return "";
  return std::strerror(error.cause());
}

// --- Time --------------------------------------------------------------------

uint64_t PosixPlatform::MonotonicMs() {
  return MonotonicMilliseconds();
}

void PosixPlatform::WaitAtMost(uint64_t ms) {
  timespec pause{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000};
  nanosleep(&pause, nullptr);  // cut short by a signal: looked at next round
}

// --- Terminal, keyboard and signals -----------------------------------------

std::unique_ptr<TextDevice> PosixPlatform::OpenTextDevice() {
  return Terminal::Open();
}

void PosixPlatform::WriteStdout(std::string_view bytes) {
  WriteStream(STDOUT_FILENO, bytes);
}
void PosixPlatform::WriteStderr(std::string_view bytes) {
  WriteStream(STDERR_FILENO, bytes);
}

// A question about the display is no reason to take the terminal.
bool PosixPlatform::IsMonochromeDisplay() {
  return EnvironmentTraits().monochrome;
}

int PosixPlatform::PendingSignal() {
  return korviden::PendingSignal();
}

void PosixPlatform::DieBySignal(int signal) {
  CloseAllFiles();
  RestoreTerminal();
  korviden::DieBySignal(signal);
}

}  // namespace korviden
