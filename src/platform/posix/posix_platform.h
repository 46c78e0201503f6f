// The platform on a POSIX system: the primitives of DOS names on the host
// file system (posix_names.h) and of open descriptors under the core
// (system_platform.h), the environment, /proc for the free-memory figure,
// the monotonic clock, and standard output; the terminal, the keyboard and
// signals are the Terminal's and the signal module's.
//
// Host files are opened read-only, unlocked, and never written.
// SIGPIPE and SIGXFSZ are ignored from construction on, so that a closed
// standard output drops bytes and an exceeded file-size limit comes back as
// a disk-full error instead of ending the process; from construction on,
// too, memory running out ends the process in order (memory.h).
#pragma once

#include <memory>
#include <string>

#include "platform/platform.h"
#include "platform/posix/posix_names.h"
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
  std::string DescribeError(DosError error) override;
  DosError InspectOutputPath(std::string_view path, OutputPlace* place) override;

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
  /// To the fatal-signal handlers and the ending for want of memory (signals.h).
  void ShareTemporaryFile(const std::string& path) override;
};

}  // namespace korviden
