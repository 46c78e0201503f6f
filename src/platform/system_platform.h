// What every platform shares above its system's primitives: DOS names
// found by the one lookup (name_lookup.h), the open files and their
// buffering in one FileTable (file_table.h), the file cleanup before an
// ending by a signal, the free-memory figure from the system's measures
// (memory.h), the keyboard and the screen taken from one text device (the
// POSIX terminal, the Windows console), opened at its first use, and
// sleeping in short steps so that a signal or a control event cuts a sleep
// short.
//
// A system's platform derives from SystemPlatform and gives its NameCalls,
// its FileCalls, its drive map, the text device, the wait, the memory
// measures and the last step of an ending by a signal; the environment,
// the clock, standard output and error, the error texts and the signals
// it gives itself.
//
// Files: one file per name, whatever the case. CreateReplacing removes the
// other spellings of the name first (a directory of such a name is no file
// and stays), then makes the file under the name as given; Delete removes
// every spelling. A temporary file (CreateTemporary) is known as one before
// it is made, and removed by CloseAllFiles, by DieBySignal and, through
// the system's handlers (ShareTemporaryFile), by a crash or memory running
// out, until PutInPlace renames it over the file of its real name and then
// removes the other spellings of that name. A change of names right after another file operation in
// the same directory takes that operation's look at the directory: only a
// few instructions of the program ran between them, and another program's
// change in that moment could as well have come just after the look; a
// delete of a name that look saw no file of has nothing to remove. A look
// serves only the operation right after it, so that every other operation
// looks afresh; an open always does, to see files that have just arrived.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/file_table.h"
#include "platform/memory.h"
#include "platform/name_lookup.h"
#include "platform/platform.h"

namespace korviden {

/// The keyboard and the text screen of one system.
class TextDevice {
 public:
  virtual ~TextDevice() = default;

  /// True when there is a screen that can be painted.
  virtual bool CanPaint() const = 0;
  /// True when a key is waiting; nothing is taken.
  virtual bool KeyWaiting() = 0;
  /// Takes one waiting key, an extended key whole.
  virtual std::optional<Key> TakeKey() = 0;
  /// Discards every waiting key.
  virtual void FlushKeyboard() = 0;
  /// Brings the screen up to date with `image`.
  virtual void Present(const ScreenImage& image) = 0;
  /// Hands the device back as it was found. Safe to call again; a later
  /// call of any other function takes it once more.
  virtual void Restore() = 0;
};

class SystemPlatform : public Platform {
 public:
  ~SystemPlatform() override;

  int64_t FreeMemory() override;

  DosError OpenRead(std::string_view name, FileId* file) override;
  DosError ReadAt(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got) override;
  DosError CreateReplacing(std::string_view name, FileId* file) override;
  DosError CreateTemporary(std::string_view name, FileId* file) override;
  DosError PutInPlace(std::string_view temporary, std::string_view name) override;
  bool HoldsExactly(std::string_view name, std::string_view bytes) override;
  DosError Write(FileId file, std::string_view bytes) override;
  DosError Close(FileId file) override;
  void CloseAllFiles() override;
  DosError Delete(std::string_view name) override;
  NameLocation Locate(std::string_view name) override;

  void SleepUntil(uint64_t deadline) override;

  bool KeyWaiting() override;
  std::optional<Key> TakeKey() override;
  void FlushKeyboard() override;
  bool HasTerminal() override;
  void PresentScreen(const ScreenImage& image) override;
  /// A device never opened has nothing to restore.
  void RestoreTerminal() override;

  /// Closes every file (keeping what was written) and gives the terminal
  /// back, then ends by `signal` the system's way.
  [[noreturn]] void DieBySignal(int signal) override;

  /// How many times a directory was read to find a name by case.
  int DirectoryReads() const { return names_.DirectoryReads(); }
  /// How many times a directory's stamp was taken to keep that index fresh.
  int DirectoryLooks() const { return names_.DirectoryLooks(); }

 protected:
  /// `calls` must outlive the platform; `writeBuffer` as FileTable takes it.
  SystemPlatform(NameCalls& calls, FileCalls files, DriveMap drives,
                 size_t writeBuffer = FileTable::kWriteBufferBytes);

  /// Opens the system's text device; called once, at its first use.
  virtual std::unique_ptr<TextDevice> OpenTextDevice() = 0;
  /// Waits up to `ms` milliseconds, or less when a signal arrives.
  virtual void WaitAtMost(uint64_t ms) = 0;
  /// The figures the free memory is made of, as they are now.
  virtual MemoryFigures MeasureMemoryNow() = 0;
  /// Ends the process by `signal`, its files closed and the terminal given back.
  [[noreturn]] virtual void EndBySignal(int signal) = 0;
  /// Hands the path of the temporary file in the making (the latest one
  /// not yet put in place; empty for none) to what removes it on a crash
  /// or an ending for want of memory, which cannot take the ordered way.
  virtual void ShareTemporaryFile(const std::string& path) = 0;

  /// The device once opened, else null.
  TextDevice* OpenedDevice() const { return device_.get(); }
  FileTable& Files() { return files_; }
  const FileTable& Files() const { return files_; }

 private:
  TextDevice& Device();
  enum class NameUse { kOpening, kChanging };
  void BeginFileOperation() { ++operation_; }
  /// True when a change of `file` may take the look of the operation just before.
  bool LookLent(const HostName& file, NameUse use) const;
  DosError CaseVariants(const HostName& file, NameUse use, std::vector<std::string>* variants);
  /// What the removals of a name's spellings met.
  struct Removal {
    bool removed = false;
    bool directoryMet = false;  ///< a directory of the name, which stays
    int missingCause = 0;       ///< the cause of a spelling that was not there
  };
  /// Removes one spelling of a name.
  DosError RemoveSpelling(const std::string& directory, const std::string& name, Removal* removal);
  /// Makes the file `host` after removing the other spellings of its name.
  DosError CreateNamed(const HostName& host, FileId* file);
  void ForgetTemporary(const std::string& path);

  NameCalls& calls_;
  NameLookup names_;
  FileTable files_;
  std::unique_ptr<TextDevice> device_;
  std::vector<std::string> temporaries_;  ///< host paths made by CreateTemporary, not yet in place
  uint64_t operation_ = 0;                ///< file operations begun so far
  uint64_t lookOperation_ = 0;            ///< the operation that last looked at a directory
  std::string lookDirectory_;             ///< the directory it looked at
};

}  // namespace korviden
