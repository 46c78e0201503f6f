// The platform on Windows: the primitives of DOS names as extended-length
// paths (win32_names.h) and of open handles under the core
// (system_platform.h), the environment, GlobalMemoryStatusEx for the
// free-memory figure, the tick count as the clock, standard output and
// error as handles, the console (win32_console.h) as the terminal and the
// keyboard, and console control events as the signals, with the crash
// handlers beside them (win32_signals.h).
//
// Host files are opened read-only, sharing reading, writing and deletion
// with every other program, and only when they are disk files: a directory
// or a device under a file's name is refused. Standard output and error
// are written as bytes, without the C runtime's line-end translation.
#pragma once

#include <memory>
#include <string>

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
  std::string DescribeError(DosError error) override;
  DosError InspectOutputPath(std::string_view path, OutputPlace* place) override {
    return InspectWin32OutputPath(path, place);
  }

  uint64_t MonotonicMs() override;

  DosError WriteStdout(std::string_view bytes) override;
  void WriteStderr(std::string_view bytes) override;
  bool IsMonochromeDisplay() override;

  int PendingSignal() override;

 protected:
  std::unique_ptr<TextDevice> OpenTextDevice() override;
  void WaitAtMost(uint64_t ms) override;
  MemoryFigures MeasureMemoryNow() override;
  [[noreturn]] void EndBySignal(int signal) override;
  /// To the crash handlers and the ending for want of memory (win32_signals.h).
  void ShareTemporaryFile(const std::string& path) override;
};

}  // namespace korviden
