// The platform's binding to a POSIX system (HostCalls, platform.h): DOS
// names on the host file system (posix_names.cpp), open descriptors, the
// environment, /proc for the free-memory figures (posix_memory.cpp), the
// monotonic clock, standard output and error, the controlling terminal
// (terminal.h) as the keyboard and screen, and the signals (signals.h).
//
// Case counts on a POSIX file system, so the core finds a name in any case
// through the directory's entries; a directory's stamp is its device, inode
// and modification time. Host files are opened read-only, unlocked, without
// blocking (a FIFO under a file's name cannot hang the run), and only a
// plain file is kept: directories, FIFOs and sockets cannot be read at a
// position, and a device such as /dev/zero may never end. Host files are
// never written. A new file is a file of its own: a link under the name is
// not followed, and a file with other names is not cut short.
//
// SIGPIPE and SIGXFSZ are ignored from construction on, so that a closed
// standard output drops bytes and an exceeded file-size limit comes back as
// a disk-full error instead of ending the process; from construction on,
// too, memory running out ends the process in order (memory.h).
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/platform.h"

namespace korviden {

class Terminal;

/// Drives mapped by the environment variables KORVIDEN_DRIVE_A to _Z.
DriveMap EnvironmentDrives();

/// `directory` and `name` joined into one host path; an empty name gives
/// the directory itself.
std::string JoinHostPath(const std::string& directory, const std::string& name);

/// The MemAvailable line of /proc/meminfo, in bytes.
std::optional<int64_t> ParseMemAvailable(std::string_view meminfo);

/// The virtual size and the data size of /proc/self/statm, in pages.
struct StatmPages {
  int64_t size = 0;
  int64_t data = 0;
};
std::optional<StatmPages> ParseStatm(std::string_view statm);

class PosixHost : public HostCalls {
 public:
  PosixHost();
  /// For tests: drives from `drives` in place of the environment.
  explicit PosixHost(DriveMap drives);
  ~PosixHost() override;
  PosixHost(const PosixHost&) = delete;
  PosixHost& operator=(const PosixHost&) = delete;

  std::optional<std::string> DriveDirectory(char drive) override;
  /// "." and ".." stay components: the system applies them as it walks.
  DosError StartPath(const DosNameParts& parts, std::string* path, size_t* used) override;
  std::string Join(const std::string& directory, const std::string& name) const override;
  /// Relative paths are made absolute from the current directory.
  std::string Shown(const std::string& path) override;
  DosError LookAt(const std::string& path, EntryKind* kind) override;
  int MissingDirectoryCause() const override { return 0; }
  bool FindsAnyCase() const override { return false; }
  DosError Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) override;
  DosError List(const std::string& directory, std::vector<std::string>* names) override;

  SpellingOutcome OpenToRead(const std::string& path, SystemFile* file) override;
  SpellingOutcome OpenOwnToRead(const std::string& path, SystemFile* file) override;
  DosError CreateNew(const std::string& path, SystemFile* file) override;
  DosError CreateExclusive(const std::string& path, SystemFile* file) override;
  /// flock, which a killed process cannot leave behind, and which two
  /// opens of the file in one process hold apart as well.
  DosError LockFile(const std::string& path, SystemFile* file) override;
  SpellingOutcome Remove(const std::string& path) override;
  DosError Rename(const std::string& from, const std::string& to) override;
  DosError ReadSome(SystemFile file, uint64_t offset, char* into, size_t length,
                    size_t* got) override;
  DosError WriteAll(SystemFile file, std::string_view bytes) override;
  DosError CloseFile(SystemFile file, FileAction action) override;
  /// To the fatal-signal handlers and the ending for want of memory (signals.h).
  void ShareTemporaryFile(const std::string& path) override;
  DosError InspectOutputPath(std::string_view path, OutputPlace* place) override;

  std::optional<std::string> GetEnvironment(std::string_view name) override;
  std::string DescribeError(DosError error) override;
  MemoryFigures MeasureMemory() override;
  uint64_t MonotonicMs() override;
  void WaitAtMost(uint64_t ms) override;
  DosError WriteStdout(std::string_view bytes) override;
  void WriteStderr(std::string_view bytes) override;
  bool IsMonochromeDisplay() override;
  int PendingSignal() override;
  [[noreturn]] void DieBySignal(int signal) override;

  void OpenDevice() override;
  bool CanPaint() override;
  bool KeyWaiting() override;
  std::optional<Key> TakeKey() override;
  void FlushKeyboard() override;
  void Present(const ScreenImage& image) override;
  void RestoreDevice() override;

 private:
  DriveMap drives_;
  std::unique_ptr<Terminal> terminal_;  ///< once opened
};

}  // namespace korviden
