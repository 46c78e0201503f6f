// The platform on a POSIX system: DOS names on the host file system, the
// environment, /proc for the free-memory figure, the monotonic clock, and
// standard output; the terminal, the keyboard and signals are the
// Terminal's and the signal module's.
//
// Files written are buffered per file and reach the disk at the latest when
// closed. Host files are opened read-only, unlocked, and never written.
// SIGPIPE and SIGXFSZ are ignored from construction on, so that a closed
// standard output drops bytes and an exceeded file-size limit comes back as
// a disk-full error instead of ending the process; from construction on,
// too, memory running out ends the process in order (memory.h).
#pragma once

#include <memory>
#include <string>

#include "platform/file_table.h"
#include "platform/platform.h"
#include "platform/posix/posix_dos_path.h"
#include "platform/system_platform.h"

namespace korviden {

class PosixPlatform : public SystemPlatform {
 public:
  PosixPlatform();
  /// For tests: drives from `drives` in place of the environment.
  explicit PosixPlatform(DriveMap drives);
  ~PosixPlatform() override;
  PosixPlatform(const PosixPlatform&) = delete;
  PosixPlatform& operator=(const PosixPlatform&) = delete;

  std::optional<std::string> GetEnvironment(std::string_view name) override;
  int64_t FreeMemory() override;

  DosError OpenRead(std::string_view name, FileId* file) override;
  DosError ReadAt(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got) override;
  DosError CreateReplacing(std::string_view name, FileId* file) override;
  DosError Write(FileId file, std::string_view bytes) override;
  DosError Close(FileId file) override;
  void CloseAllFiles() override;
  DosError Delete(std::string_view name) override;
  NameLocation Locate(std::string_view name) override;
  std::string DescribeError(DosError error) override;

  uint64_t MonotonicMs() override;

  void WriteStdout(std::string_view bytes) override;
  void WriteStderr(std::string_view bytes) override;
  bool IsMonochromeDisplay() override;

  int PendingSignal() override;
  [[noreturn]] void DieBySignal(int signal) override;

  /// How many times a directory was read to find a name by case.
  int DirectoryReads() const { return resolver_.DirectoryReads(); }
  /// How many times a directory's time was taken to keep that index fresh.
  int DirectoryLooks() const { return resolver_.DirectoryLooks(); }

 protected:
  std::unique_ptr<TextDevice> OpenTextDevice() override;
  void WaitAtMost(uint64_t ms) override;

 private:
  DosError OpenFirstSpelling(const HostName& file, int* fd);
  DosError OpenExisting(const HostName& file, int* fd);
  enum class NameUse { kOpening, kChanging };

  void BeginFileOperation() { ++operation_; }
  DosError CaseVariants(const HostName& file, NameUse use, std::vector<std::string>* variants);

  DosPathResolver resolver_;
  FileTable files_;
  uint64_t operation_ = 0;      ///< file operations begun so far
  uint64_t lookOperation_ = 0;  ///< the operation that last looked at a directory
  std::string lookDirectory_;   ///< the directory it looked at
};

}  // namespace korviden
