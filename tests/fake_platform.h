// The in-memory twin of the platform, for running modules and the whole
// program inside a test: the one core (platform.h) over an in-memory
// binding of its primitives, so that the name lookup, the file table,
// temporary files, sleeping and the device handling run here as they run
// on a real system. The files are an in-memory tree of directories and
// files that keeps the case of each name as given, as a POSIX file system
// does; drives map to directories by KORVIDEN_DRIVE_X of its own
// environment, else to the in-memory drive "X:", which is there once
// something was put on it. The core hands every write on at once here, so
// that a test sees a file grow line by line and a write fault at the write
// that meets it. Faults are injected at the primitives.
//
// What is scripted: a clock that moves only when told (or while the core
// waits), keys that arrive at given times, signals that arrive at given
// times (one cuts a wait short), captured standard output and error, the
// screen images shown, and a given free-memory figure.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/name_lookup.h"
#include "platform/platform.h"

namespace korviden {

class FakePlatform;

/// Thrown by the in-memory DieBySignal, since a test cannot really die.
struct FakeSignalDeath {
  int signal;
};

/// The in-memory binding: its files, clock, keyboard, screen and signals.
/// FakePlatform puts the core on it.
class InMemoryHost : public HostCalls {
 public:
  InMemoryHost();
  ~InMemoryHost() override;

  // --- Set-up --------------------------------------------------------------
  // Names are DOS names. Set-up finds what is there in any case, and puts
  // what is not under the name as given.
  /// Puts a file (its directories come with it).
  void AddFile(std::string_view name, std::string_view bytes);
  void AddDirectory(std::string_view name);
  void RemoveFile(std::string_view name);
  void SetEnvironment(std::string_view name, std::string_view value);
  void SetFreeMemory(int64_t bytes) { freeMemory_ = bytes; }
  void SetTerminal(bool present) { hasTerminal_ = present; }
  void SetMonochrome(bool mono) { monochrome_ = mono; }
  /// Every look at the clock moves it on by this much.
  void SetClockStep(uint64_t ms) { clockStep_ = ms; }
  void AdvanceClock(uint64_t ms) { now_ += ms; }
  /// Every read that reaches a file's bytes takes this long on the clock, as
  /// on a slow disk.
  void SetReadDelay(uint64_t ms) { readDelay_ = ms; }
  /// A key typed at the given time; extended keys are arrows or function keys.
  void TypeKey(uint64_t atMs, uint8_t code, bool extended = false);
  /// A signal that arrives at the given time.
  void SendSignal(uint64_t atMs, int signal);

  // Faults. Names are DOS names as the program uses them.
  /// Opening `name` (for reading or to create it) fails with `error`.
  void FailOpen(std::string_view name, DosError error);
  /// Reads of `name` at or beyond `offset` fail with `error`.
  void FailReadAt(std::string_view name, uint64_t offset, DosError error);
  /// Writes to `name` fail with `error` once the file would exceed `limit`
  /// bytes; what fits is kept.
  void FailWriteBeyond(std::string_view name, size_t limit, DosError error);
  void FailClose(std::string_view name, DosError error);
  void FailDelete(std::string_view name, DosError error);
  /// PutInPlace onto `name` fails with `error`.
  void FailPutInPlace(std::string_view name, DosError error);
  /// Another process holds the lock of `name`.
  void HoldLockElsewhere(std::string_view name);
  /// The next `writes` writes to standard output (every one by default)
  /// fail with `error`, and store nothing.
  void FailStdout(DosError error, size_t writes = SIZE_MAX) {
    stdoutFault_ = error;
    stdoutFailures_ = writes;
  }
  /// Called after every look at the clock; lets a test change files mid-run.
  void OnClock(std::function<void(FakePlatform&)> hook) { clockHook_ = std::move(hook); }

  // --- Inspection ----------------------------------------------------------
  bool FileExists(std::string_view name) const;
  std::string FileBytes(std::string_view name) const;
  /// The paths of all files, as spelled in the tree, in order.
  std::vector<std::string> FileNames() const;
  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }
  /// The image last presented, and how many times one was.
  const ScreenImage& LastPresented() const { return shown_; }
  int PresentCount() const { return presentCount_; }
  /// Files open on the in-memory tree: every handle the core was given and
  /// has not closed, whether or not its file table kept it.
  size_t OpenFileCount() const { return openHandles_; }
  /// The temporary file the core last shared for a crash; empty for none.
  const std::string& SharedTemporaryFile() const { return sharedTemporary_; }
  /// In order: "create <path>" for every file made, "delete <path>" for
  /// every removal asked for, "put <from> <to>" for every rename.
  const std::vector<std::string>& Log() const { return log_; }
  /// In order: "open <path>" for every open for reading of a path, "read
  /// <path> <offset>" for every read that reaches a file's bytes, "frame"
  /// for every image presented, "restore", and "stdout <bytes>" for every
  /// write to standard output.
  const std::vector<std::string>& Trace() const { return trace_; }
  uint64_t Now() const { return now_; }
  int RestoreCount() const { return restoreCount_; }
  /// True when keys were asked for or an image presented since the device
  /// was last given back: the terminal would be left in the program's modes.
  bool DeviceTaken() const { return deviceTaken_; }
  /// The time at which every character ever written to stdout was written.
  const std::vector<std::pair<uint64_t, std::string>>& StdoutTimes() const { return stdoutTimes_; }
  const std::vector<std::pair<uint64_t, ScreenImage>>& Frames() const { return frames_; }
  void KeepFrames(bool keep) { keepFrames_ = keep; }

  // --- The primitives ------------------------------------------------------
  std::optional<std::string> DriveDirectory(char drive) override;
  DosError StartPath(const DosNameParts& parts, std::string* path, size_t* used) override;
  /// "\" below a drive and the root, "/" below a directory mapped the POSIX
  /// way ("/srv/bbs"), as on Linux.
  std::string Join(const std::string& directory, const std::string& name) const override;
  std::string Shown(const std::string& path) override { return path; }
  DosError LookAt(const std::string& path, EntryKind* kind) override;
  int MissingDirectoryCause() const override { return 0; }
  bool FindsAnyCase() const override { return false; }
  DosError Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) override;
  DosError List(const std::string& directory, std::vector<std::string>* names) override;
  SpellingOutcome OpenToRead(const std::string& path, SystemFile* file) override;
  SpellingOutcome OpenOwnToRead(const std::string& path, SystemFile* file) override;
  DosError CreateNew(const std::string& path, SystemFile* file) override;
  DosError CreateExclusive(const std::string& path, SystemFile* file) override;
  /// Held apart from another process's only: see HoldLockElsewhere. Its
  /// handle, held on purpose until the platform ends, is not counted open.
  DosError LockFile(const std::string& path, SystemFile* file) override;
  SpellingOutcome Remove(const std::string& path) override;
  DosError Rename(const std::string& from, const std::string& to) override;
  DosError ReadSome(SystemFile file, uint64_t offset, char* into, size_t length,
                    size_t* got) override;
  DosError WriteAll(SystemFile file, std::string_view bytes) override;
  DosError CloseFile(SystemFile file, FileAction action) override;
  void ShareTemporaryFile(const std::string& path) override;
  /// A path of the in-memory tree; one without a directory lies in the
  /// current directory. Every directory may be written to.
  DosError InspectOutputPath(std::string_view path, OutputPlace* place) override;

  std::optional<std::string> GetEnvironment(std::string_view name) override;
  /// "system error <cause>", or empty without a cause.
  std::string DescribeError(DosError error) override;
  MemoryFigures MeasureMemory() override;
  uint64_t MonotonicMs() override;
  /// The clock moves on by `ms`, or to a signal due before then.
  void WaitAtMost(uint64_t ms) override;
  DosError WriteStdout(std::string_view bytes) override;
  void WriteStderr(std::string_view bytes) override { stderr_.append(bytes); }
  bool IsMonochromeDisplay() override { return monochrome_; }
  int PendingSignal() override;
  /// Throws FakeSignalDeath.
  [[noreturn]] void DieBySignal(int signal) override;

  void OpenDevice() override {}
  bool CanPaint() override { return hasTerminal_; }
  bool KeyWaiting() override;
  std::optional<Key> TakeKey() override;
  void FlushKeyboard() override;
  void Present(const ScreenImage& image) override;
  /// Never fails, as a real restore needs no memory; the trace may lack it
  /// when memory is gone.
  void RestoreDevice() override;

 private:
  struct Handle;
  struct TypedKey {
    uint64_t at;
    Key key;
  };

  void PutDirectory(const std::string& path);
  void PutFile(const std::string& path, std::string_view bytes);
  void Erase(const std::string& path);
  void Changed(const std::string& directory) { ++changes_[ParentOf(directory)]; }
  static std::string ParentOf(const std::string& path);
  SystemFile NewHandle(const std::string& path, const std::string& faultKey);
  std::optional<std::string> DriveOf(char drive, bool anyDrive) const;
  /// The path a set-up name stands for: what is there in any case (a
  /// directory, or else a file, for the last component), else the name as given.
  std::string SetUpPath(std::string_view name, bool directory = false) const;
  std::string FaultKey(std::string_view name) const;

  std::map<std::string, std::string> stored_;    ///< bytes by path
  std::map<std::string, uint64_t> directories_;  ///< identity by path
  std::map<std::string, uint64_t> changes_;      ///< changes by directory
  uint64_t nextIdentity_ = 1;
  size_t openHandles_ = 0;
  // Faults, by path in upper case.
  std::map<std::string, DosError> openFaults_, closeFaults_, deleteFaults_, putFaults_;
  std::map<std::string, std::pair<uint64_t, DosError>> readFaults_;
  std::map<std::string, std::pair<size_t, DosError>> writeFaults_;
  std::set<std::string> heldElsewhere_;  ///< locked by another process, by path in upper case

  std::map<std::string, std::string> environment_;
  std::function<void(FakePlatform&)> clockHook_;
  int64_t freeMemory_ = 64 * 1024 * 1024;
  bool hasTerminal_ = true;
  bool monochrome_ = false;
  uint64_t now_ = 1000;
  uint64_t clockStep_ = 0;
  uint64_t readDelay_ = 0;
  std::vector<TypedKey> keys_;  // in typing order
  std::vector<std::pair<uint64_t, int>> signals_;
  std::string stdout_, stderr_;
  std::vector<std::pair<uint64_t, std::string>> stdoutTimes_;
  ScreenImage shown_;
  int presentCount_ = 0;
  bool keepFrames_ = false;
  std::vector<std::pair<uint64_t, ScreenImage>> frames_;
  std::vector<std::string> log_;
  std::vector<std::string> trace_;
  std::string sharedTemporary_;
  DosError stdoutFault_;
  size_t stdoutFailures_ = 0;
  int restoreCount_ = 0;
  bool deviceTaken_ = false;
};

/// The core on the in-memory binding. Where the two have a function of one
/// name, the platform's is the one called.
class FakePlatform : public InMemoryHost, public Platform {
 public:
  FakePlatform();
  ~FakePlatform() override;

  using Platform::DescribeError;
  using Platform::DieBySignal;
  using Platform::FlushKeyboard;
  using Platform::GetEnvironment;
  using Platform::InspectOutputPath;
  using Platform::IsMonochromeDisplay;
  using Platform::KeyWaiting;
  using Platform::MonotonicMs;
  using Platform::PendingSignal;
  using Platform::TakeKey;
  using Platform::WriteStderr;
  using Platform::WriteStdout;
};

}  // namespace korviden
