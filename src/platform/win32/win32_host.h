// The platform's binding to Windows (HostCalls, platform.h): DOS names as
// extended-length paths (win32_names.cpp), open handles, the environment,
// GlobalMemoryStatusEx for the free-memory figures (win32_memory.cpp), the
// tick count as the clock, standard output and error as handles, the
// console (win32_console.h) as the keyboard and screen, and console control
// events as the signals, with the crash handlers beside them
// (win32_signals.h).
//
// Host paths are full paths in UTF-8 ("C:\BBS\MAKEWILD.DAT"); each call
// makes one an extended-length path ("\\?\C:\BBS\MAKEWILD.DAT"), which the
// system takes as it stands: "CON", "AUX", "NUL" or "COM1" in it is a file
// name like any other, never a device, and no component is trimmed (so
// "BBS." keeps its dot, and the lookup drops it). A component holding ":"
// (which would name a stream inside a file) is refused. "\A" starts at the
// root of the current drive; anything else without a drive starts at the
// current directory. Case needs no help: Windows finds names without
// regard to it, so no directory is listed. Host files are opened read-only,
// sharing reading, writing and deletion with every other program, and only
// when they are disk files: a directory or a device under a file's name is
// refused. A file is created only as a new file, after any old file of its
// name is deleted, and never through a link. Standard output and error are
// written as bytes, without the C runtime's line-end translation.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/platform.h"

namespace korviden {

class Win32Console;

/// KORVIDEN_DRIVE_X when it is set (as UTF-8), else the real drive "X:\"
/// when it is there.
DriveMap Win32Drives();

/// A host path as the system's calls take it: wide, in the extended form.
std::wstring SystemPathOf(const std::string& path);

/// An extended-length path in the usual form: "\\?\C:\A" as "C:\A",
/// "\\?\UNC\server\share" as "\\server\share".
std::wstring UsualPathForm(std::wstring_view path);

class Win32Host : public HostCalls {
 public:
  Win32Host();
  /// For tests: drives from `drives` in place of the environment.
  explicit Win32Host(DriveMap drives);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  std::optional<std::string> DriveDirectory(char drive) override;
  DosError StartPath(const DosNameParts& parts, std::string* path, size_t* used) override;
  DosError Spell(std::string_view component, std::string* spelled) override;
  std::string Join(const std::string& directory, const std::string& name) const override;
  std::string Shown(const std::string& path) override;
  DosError LookAt(const std::string& path, EntryKind* kind) override;
  int MissingDirectoryCause() const override;
  bool FindsAnyCase() const override { return true; }
  DosError Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) override;
  DosError List(const std::string& directory, std::vector<std::string>* names) override;

  SpellingOutcome OpenToRead(const std::string& path, SystemFile* file) override;
  SpellingOutcome OpenOwnToRead(const std::string& path, SystemFile* file) override;
  DosError CreateNew(const std::string& path, SystemFile* file) override;
  /// A read-only file under the name loses that attribute to be deleted.
  DosError CreateExclusive(const std::string& path, SystemFile* file) override;
  /// LockFileEx on the file's first byte, which the system drops when the
  /// handle closes or the process ends, however.
  DosError LockFile(const std::string& path, SystemFile* file) override;
  SpellingOutcome Remove(const std::string& path) override;
  /// MoveFileEx replacing the file of the name (a case variant of it is
  /// the same file, whose spelling the system may keep: wine does).
  DosError Rename(const std::string& from, const std::string& to) override;
  DosError ReadSome(SystemFile file, uint64_t offset, char* into, size_t length,
                    size_t* got) override;
  DosError WriteAll(SystemFile file, std::string_view bytes) override;
  DosError CloseFile(SystemFile file, FileAction action) override;
  /// To the crash handlers and the ending for want of memory (win32_signals.h).
  void ShareTemporaryFile(const std::string& path) override;
  /// Whether the directory may be written to is left to the creation.
  DosError InspectOutputPath(std::string_view path, OutputPlace* place) override;

  std::optional<std::string> GetEnvironment(std::string_view name) override;
  std::string DescribeError(DosError error) override;
  MemoryFigures MeasureMemory() override;
  uint64_t MonotonicMs() override;
  /// Once the console is open, a wait keeps taking in its keys.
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
  std::unique_ptr<Win32Console> console_;  ///< once opened
};

}  // namespace korviden
