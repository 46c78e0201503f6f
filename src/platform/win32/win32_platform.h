// The platform on Windows: DOS names as extended-length paths
// (win32_names.h), the environment, GlobalMemoryStatusEx for the
// free-memory figure, the tick count as the clock, standard output and
// error as handles, the console (win32_console.h) as the terminal and the
// keyboard, and console control events as the signals (win32_signals.h).
//
// Files written are buffered per file and reach the disk at the latest when
// closed. Host files are opened read-only, sharing reading, writing and
// deletion with every other program, and only when they are disk files: a
// directory or a device under a file's name is refused. A file is created
// only as a new file, after any old file of its name (in any case) is
// deleted, and never through a link. Standard output and error are written
// as bytes, without the C runtime's line-end translation.
#pragma once

#include <memory>
#include <string>

#include "platform/file_table.h"
#include "platform/platform.h"
#include "platform/system_platform.h"
#include "platform/win32/win32_names.h"

namespace korviden {

class Win32Platform : public SystemPlatform {
 public:
  Win32Platform();
  /// For tests: drives from `drives` in place of the environment.
  explicit Win32Platform(DriveMap drives);
  ~Win32Platform() override;
  Win32Platform(const Win32Platform&) = delete;
  Win32Platform& operator=(const Win32Platform&) = delete;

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

 protected:
  std::unique_ptr<TextDevice> OpenTextDevice() override;
  void WaitAtMost(uint64_t ms) override;

 private:
  Win32Names names_;
  FileTable files_;
};

}  // namespace korviden
