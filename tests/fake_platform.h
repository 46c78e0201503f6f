// The in-memory twin of the platform, for running modules and the whole
// program inside a test: files held in memory under DOS names, found by the
// grammar the real platforms use (dos_path.h) with its empty-extension
// rule, a directory under a file's name refused as there, a simulated
// clock that moves only when told (or on sleeping), keys that arrive at
// given times, captured standard output and error, the last screen image
// shown, a given free-memory figure, and faults injected on purpose.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace korviden {

/// Thrown by FakePlatform::DieBySignal, since a test cannot really die.
struct FakeSignalDeath {
  int signal;
};

class FakePlatform : public Platform {
 public:
  FakePlatform();

  // --- Set-up --------------------------------------------------------------
  /// Puts a file (its directories come with it).
  void AddFile(std::string_view name, std::string_view bytes);
  void AddDirectory(std::string_view name);
  void RemoveFile(std::string_view name);
  void SetEnvironment(std::string_view name, std::string_view value);
  void SetFreeMemory(int64_t bytes) { freeMemory_ = bytes; }
  void SetTerminal(bool present) { hasTerminal_ = present; }
  void SetMonochrome(bool mono) { monochrome_ = mono; }
  /// Every call of MonotonicMs moves the clock on by this much.
  void SetClockStep(uint64_t ms) { clockStep_ = ms; }
  void AdvanceClock(uint64_t ms) { now_ += ms; }
  /// Every read takes this long on the clock, as on a slow disk.
  void SetReadDelay(uint64_t ms) { readDelay_ = ms; }
  /// A key typed at the given time; extended keys are arrows or function keys.
  void TypeKey(uint64_t atMs, uint8_t code, bool extended = false);
  /// A signal that arrives at the given time.
  void SendSignal(uint64_t atMs, int signal);

  // Faults. Names are DOS names as the program uses them.
  void FailOpen(std::string_view name, DosError error);
  /// Reads of `name` at or beyond `offset` fail with `error`.
  void FailReadAt(std::string_view name, uint64_t offset, DosError error);
  /// Writes to `name` fail with `error` once the file would exceed `limit` bytes.
  void FailWriteBeyond(std::string_view name, size_t limit, DosError error);
  void FailClose(std::string_view name, DosError error);
  void FailDelete(std::string_view name, DosError error);
  /// Called after every MonotonicMs; lets a test change files mid-run.
  void OnClock(std::function<void(FakePlatform&)> hook) { clockHook_ = std::move(hook); }

  // --- Inspection ----------------------------------------------------------
  bool FileExists(std::string_view name) const;
  std::string FileBytes(std::string_view name) const;
  /// Names of all files as they were created, in name order.
  std::vector<std::string> FileNames() const;
  const std::string& Stdout() const { return stdout_; }
  const std::string& Stderr() const { return stderr_; }
  /// The image last presented, and how many times one was.
  const ScreenImage& LastPresented() const { return shown_; }
  int PresentCount() const { return presentCount_; }
  /// Files currently open.
  size_t OpenFileCount() const { return open_.size(); }
  /// Every time a file was opened for writing or deleted, in order.
  const std::vector<std::string>& Log() const { return log_; }
  /// In order: "open <key>" and "read <key> <offset>" for every open for
  /// reading and every read, "frame" for every image presented, "restore",
  /// and "stdout <bytes>" for every write to standard output.
  const std::vector<std::string>& Trace() const { return trace_; }
  uint64_t Now() const { return now_; }
  int RestoreCount() const { return restoreCount_; }
  /// The time at which every character ever written to stdout was written.
  const std::vector<std::pair<uint64_t, std::string>>& StdoutTimes() const { return stdoutTimes_; }
  const std::vector<std::pair<uint64_t, ScreenImage>>& Frames() const { return frames_; }
  void KeepFrames(bool keep) { keepFrames_ = keep; }

  // --- Platform ------------------------------------------------------------
  std::optional<std::string> GetEnvironment(std::string_view name) override;
  int64_t FreeMemory() override { return freeMemory_; }
  DosError OpenRead(std::string_view name, FileId* file) override;
  DosError ReadAt(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got) override;
  DosError CreateReplacing(std::string_view name, FileId* file) override;
  DosError Write(FileId file, std::string_view bytes) override;
  DosError Close(FileId file) override;
  void CloseAllFiles() override;
  DosError Delete(std::string_view name) override;
  /// The normalized name; with SetEnvironment("KORVIDEN_DRIVE_X", dir) a
  /// drive's names become paths under dir with "/" separators, as on Linux.
  /// A drive neither mapped so nor holding files is unmapped.
  NameLocation Locate(std::string_view name) override;
  /// "system error <cause>", or empty without a cause.
  std::string DescribeError(DosError error) override;
  uint64_t MonotonicMs() override;
  void SleepUntil(uint64_t deadline) override;
  bool KeyWaiting() override;
  std::optional<Key> TakeKey() override;
  void FlushKeyboard() override;
  void WriteStdout(std::string_view bytes) override;
  void WriteStderr(std::string_view bytes) override { stderr_.append(bytes); }
  bool HasTerminal() override { return hasTerminal_; }
  bool IsMonochromeDisplay() override { return monochrome_; }
  void PresentScreen(const ScreenImage& image) override;
  void RestoreTerminal() override;
  int PendingSignal() override;
  [[noreturn]] void DieBySignal(int signal) override;

 private:
  /// How a name is being used: an open for reading finds "MYLIST." as
  /// MYLIST, as the real platforms do; creating and deleting take it as given.
  enum class NameUse { kOpeningToRead, kChanging };
  struct StoredFile {
    std::string name;  // as created
    std::string bytes;
  };
  struct OpenFile {
    std::string key;
    bool writing = false;
  };
  struct TypedKey {
    uint64_t at;
    Key key;
  };

  /// The key under which a DOS name is stored, taken apart by the DOS-name
  /// grammar: "C:" or nothing, then "\" and each component in upper case.
  static DosError KeyOf(std::string_view name, std::string* key);
  static std::string StoredKey(std::string_view name);
  /// The key of a name as an operation finds it among the files held.
  DosError Find(std::string_view name, NameUse use, std::string* key) const;
  DosError Fault(const std::map<std::string, DosError>& faults, const std::string& key) const;
  bool DirectoryExists(const std::string& key) const;

  std::map<std::string, StoredFile> files_;
  std::set<std::string> directories_;
  std::map<std::string, std::string> environment_;
  std::map<FileId, OpenFile> open_;
  FileId nextId_ = 1;
  std::map<std::string, DosError> openFaults_, closeFaults_, deleteFaults_;
  std::map<std::string, std::pair<uint64_t, DosError>> readFaults_;
  std::map<std::string, std::pair<size_t, DosError>> writeFaults_;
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
  int restoreCount_ = 0;
};

}  // namespace korviden
