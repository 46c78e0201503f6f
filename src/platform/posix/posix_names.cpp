// The names and files of the POSIX binding (posix_host.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/file_errors.h"
#include "platform/memory.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_host.h"

namespace korviden {

namespace {

SpellingOutcome Absent() {
  return SpellingOutcome::Missing(ENOENT);
}

EntryKind KindOf(const struct stat& status) {
  return S_ISDIR(status.st_mode) ? EntryKind::kDirectory : EntryKind::kOther;
}

// A look that finds nothing is no failure: the name is missing. Any other
// failure is about a directory on the way.
DosError StatPath(const std::string& path, struct stat* status, EntryKind* kind) {
  *kind = EntryKind::kMissing;
  if (stat(path.c_str(), status) == 0) {
    *kind = KindOf(*status);
    return kNoError;
  }
  return errno == ENOENT || errno == ENOTDIR ? kNoError : PosixError(errno, FileAction::kReading);
}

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

}  // namespace

DriveMap EnvironmentDrives() {
  return [](char drive) -> std::optional<std::string> {
    const std::string variable = std::string("KORVIDEN_DRIVE_") + drive;
    const char* value = std::getenv(variable.c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

std::string JoinHostPath(const std::string& directory, const std::string& name) {
  if (name.empty()) return directory;
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

std::optional<std::string> PosixHost::DriveDirectory(char drive) {
  return drives_ ? drives_(drive) : std::nullopt;
}

DosError PosixHost::StartPath(const DosNameParts& parts, std::string* path, size_t* used) {
  *path = parts.start;
  *used = 0;
  return kNoError;
}

std::string PosixHost::Join(const std::string& directory, const std::string& name) const {
  return JoinHostPath(directory, name);
}

// A relative path means little in a message read later: say where from.
std::string PosixHost::Shown(const std::string& path) {
  if (path.empty() || path.front() == '/') return path;
  char here[4096];
  if (getcwd(here, sizeof here) == nullptr) return path;
  std::string_view rest = path;
  while (rest.starts_with("./")) rest.remove_prefix(2);
  return rest == "." ? std::string(here) : JoinHostPath(here, std::string(rest));
}

DosError PosixHost::LookAt(const std::string& path, EntryKind* kind) {
  struct stat status;
  return StatPath(path, &status, kind);
}

DosError PosixHost::Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) {
  struct stat status;
  if (DosError error = StatPath(directory, &status, kind)) return error;
  if (*kind != EntryKind::kDirectory) return kNoError;
  *stamp = DirectoryStamp{
      static_cast<uint64_t>(status.st_dev), static_cast<uint64_t>(status.st_ino),
      static_cast<int64_t>(status.st_mtim.tv_sec), static_cast<int64_t>(status.st_mtim.tv_nsec)};
  return kNoError;
}

// A failing readdir returns what the end of the directory returns; only
// errno tells them apart (EOVERFLOW, EIO, ...).
DosError PosixHost::List(const std::string& directory, std::vector<std::string>* names) {
  names->clear();
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr && errno == ENOMEM) AllocationFailed();
  if (stream == nullptr && (errno == ENOENT || errno == ENOTDIR)) return kNoError;  // just gone
  if (stream == nullptr) return PosixError(errno, FileAction::kReading);
  int failure = 0;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    names->emplace_back(name);
  }
  closedir(stream);
  if (failure == ENOMEM) AllocationFailed();
  if (failure != 0) {
    names->clear();
    return PosixError(failure, FileAction::kReading);
  }
  return kNoError;
}

SpellingOutcome PosixHost::OpenToRead(const std::string& path, SystemFile* file) {
  constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = open(path.c_str(), kFlags);
  if (fd < 0) return errno == ENOENT ? Absent() : PosixError(errno, FileAction::kOpeningToRead);
  struct stat status;
  if (fstat(fd, &status) != 0) {
    const int error = errno;
    close(fd);
    return PosixError(error, FileAction::kOpeningToRead);
  }
  // Only a plain file holds what a host file or a configuration can be.
  if (!S_ISREG(status.st_mode) || !KeepBlocking(fd)) {
    close(fd);
    return DosError(kAccessDenied.number(), S_ISDIR(status.st_mode) ? EISDIR : 0);
  }
  *file = fd;
  return kNoError;
}

// Read once and closed, so no look at what it is: a directory fails that
// read, and a FIFO or a terminal, opened without blocking, gives no bytes.
SpellingOutcome PosixHost::OpenOwnToRead(const std::string& path, SystemFile* file) {
  constexpr int kFlags = O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  const int fd = open(path.c_str(), kFlags);
  if (fd < 0) {
    if (errno == ENOENT) return Absent();
    return errno == ELOOP ? kAccessDenied : PosixError(errno, FileAction::kOpeningToRead);
  }
  *file = fd;
  return kNoError;
}

SpellingOutcome PosixHost::Remove(const std::string& path) {
  if (unlink(path.c_str()) == 0) return kNoError;
  return errno == ENOENT ? Absent() : PosixError(errno, FileAction::kWriting);
}

DosError PosixHost::Rename(const std::string& from, const std::string& to) {
  if (rename(from.c_str(), to.c_str()) == 0) return kNoError;
  return PosixError(errno, FileAction::kWriting);
}

// Where no file of the name is left, O_EXCL makes it new, which proves it
// ours and empty without a further look.
DosError PosixHost::CreateNew(const std::string& path, SystemFile* file) {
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
  if (!made && !TakeOverForWriting(fd)) {
    close(fd);
    return kAccessDenied;
  }
  *file = fd;
  return kNoError;
}

// unlink takes any kind of entry but a directory, whatever its mode or
// owner (where the directory lets us): nothing that was there is opened.
DosError PosixHost::CreateExclusive(const std::string& path, SystemFile* file) {
  if (unlink(path.c_str()) != 0 && errno != ENOENT) {
    const int error = errno;
    struct stat status;
    const bool directory = lstat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
    return directory ? DosError(kAccessDenied.number(), EISDIR)
                     : PosixError(error, FileAction::kWriting);
  }
  constexpr int kFlags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY;
  const int fd = open(path.c_str(), kFlags, 0666);
  if (fd < 0) {
    return errno == ENOENT ? kPathNotFound : PosixError(errno, FileAction::kWriting);
  }
  *file = fd;
  return kNoError;
}

// Opened for writing where it may be (a lock over NFS needs it), else for
// reading: another user's lock file, or one in a directory we may not
// write, still takes a lock. Only a plain file is locked, and the open
// never waits, whatever stands under the name.
DosError PosixHost::LockFile(const std::string& path, SystemFile* file) {
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK;
  int fd = open(path.c_str(), kFlags | O_RDWR | O_CREAT, 0666);
  const int writeError = errno;
  if (fd < 0 && (errno == EACCES || errno == EROFS)) fd = open(path.c_str(), kFlags | O_RDONLY);
  if (fd < 0) return PosixError(writeError, FileAction::kWriting);
  struct stat status {};
  if (fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    close(fd);
    return DosError(kAccessDenied.number(), S_ISDIR(status.st_mode) ? EISDIR : 0);
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int error = errno;
    close(fd);
    return error == EWOULDBLOCK ? DosError(kSharingViolation.number(), error)
                                : PosixError(error, FileAction::kWriting);
  }
  *file = fd;
  return kNoError;
}

}  // namespace korviden
