// The seam between the program and the machine it runs on.
//
// Everything the program takes from the operating system goes through one
// Platform: files named the DOS way, the environment, the free-memory figure,
// a monotonic clock and sleeping, the keyboard, standard output and the text
// screen. Each system has its own (posix/posix_platform.h,
// win32/win32_platform.h) on one portable core (system_platform.h): the DOS
// name lookup (name_lookup.h, over dos_path.h), the open files and their
// buffering (file_table.h), the error policy (file_errors.h), the
// free-memory figure (memory.h) and the file cleanup before an ending by a
// signal are written there once, and a system gives only its primitives.
// Tests use an in-memory twin on the same core (tests/fake_platform.h),
// held to the real ones by one contract suite (platform_contract_test.cpp).
// What the twin does not take from the core: its clock, sleeping, keyboard,
// screen and signals are simulated (the core's text device and sleeping in
// steps are not used), and its files take every write at once instead of
// gathering them, so that a test sees each write arrive. No other code
// calls the operating system.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korviden {

/// The outcome of a file operation: ok, or a DOS file-error number (the
/// number the access-error line prints) with the system's own error code
/// behind it, so that a message can also give the system's reason. Two
/// errors are equal when their DOS numbers are.
class DosError {
 public:
  constexpr DosError() = default;
  constexpr explicit DosError(int number, int cause = 0) : number_(number), cause_(cause) {}

  constexpr int number() const { return number_; }
  /// errno on POSIX, GetLastError() on Windows; 0 when the failure has none.
  constexpr int cause() const { return cause_; }
  constexpr bool ok() const { return number_ == 0; }
  /// True on failure, so that `if (DosError error = ...)` reads naturally.
  constexpr explicit operator bool() const { return number_ != 0; }
  friend constexpr bool operator==(DosError a, DosError b) { return a.number_ == b.number_; }

 private:
  int number_ = 0;
  int cause_ = 0;
};

inline constexpr DosError kNoError{};
inline constexpr DosError kDiskFull{61};          ///< a write stored fewer bytes than asked
inline constexpr DosError kFileNotFound{53};      ///< also any other failure to open for reading
inline constexpr DosError kPathNotFound{76};      ///< the directory part does not exist
inline constexpr DosError kSharingViolation{70};  ///< another process holds the file or a lock
inline constexpr DosError kAccessDenied{75};      ///< access refused for another reason
inline constexpr DosError kReadPastEnd{62};       ///< fewer bytes in the file than a read needs
inline constexpr DosError kDeviceIoError{57};     ///< the device reported an I/O error
inline constexpr DosError kTooManyFiles{67};      ///< no file handle left
inline constexpr DosError kBadFileName{64};       ///< a name the system cannot take
/// Not a DOS number, and never printed as one: a delete could not read the
/// directory to find the other spellings of the name (see Delete).
inline constexpr DosError kDirectoryNotRead{-1};

/// Where a DOS name lies on this machine, for messages that tell the sysop
/// where to look.
struct NameLocation {
  std::string path;        ///< the host path the name stands for, as far as it resolves
  std::string directory;   ///< the host path of the directory it lies in
  char unmappedDrive = 0;  ///< the drive letter, when the name's drive maps to no directory
};

/// Identifies a file opened through the platform. Ids are never reused
/// within a run, so closing an id twice is harmless.
using FileId = int;

/// One key taken from the keyboard: either a single character, or an
/// extended key (arrow, function key) delivered as a whole.
struct Key {
  bool extended = false;
  uint8_t code = 0;  ///< the character when not extended
};

/// One character cell of the 80 x 25 text screen.
struct ScreenCell {
  uint8_t ch = ' ';  ///< code page 437
  uint8_t fg = 7;    ///< 0 to 15; 16 to 31 is the colour 16 lower, blinking
  uint8_t bg = 0;    ///< 0 to 7
  friend bool operator==(const ScreenCell&, const ScreenCell&) = default;
};

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;

/// What the text screen should show: its cells, row by row, and the cursor.
struct ScreenImage {
  std::array<ScreenCell, kScreenRows * kScreenColumns> cells{};
  int cursorRow = 1;     ///< 1 to 25
  int cursorColumn = 1;  ///< 1 to 80
  bool cursorVisible = true;

  ScreenCell& At(int row, int column) { return cells[(row - 1) * kScreenColumns + (column - 1)]; }
  const ScreenCell& At(int row, int column) const {
    return cells[(row - 1) * kScreenColumns + (column - 1)];
  }
};

class Platform {
 public:
  virtual ~Platform() = default;

  // --- Environment -------------------------------------------------------

  /// The value of an environment variable, or nothing when it is not set.
  virtual std::optional<std::string> GetEnvironment(std::string_view name) = 0;

  /// Bytes this process can still allocate, capped at 2,147,483,647.
  virtual int64_t FreeMemory() = 0;

  // --- Files ---------------------------------------------------------------
  // Names are DOS names: "\" and "/" both separate components, each
  // component is found without regard to case, a drive prefix X: maps to a
  // directory, and a relative name is relative to the current directory.

  /// Opens an existing file for reading only, denying nothing to others.
  virtual DosError OpenRead(std::string_view name, FileId* file) = 0;

  /// Reads up to `length` bytes at `offset`; `*got` tells how many came.
  /// Fewer than asked (also none) means the end of the file was reached.
  virtual DosError ReadAt(FileId file, uint64_t offset, void* buffer, size_t length,
                          size_t* got) = 0;

  /// Creates a new, empty file for writing in place of any old file of that
  /// name (in any case). Never writes through a link into another file.
  virtual DosError CreateReplacing(std::string_view name, FileId* file) = 0;

  /// Creates a file as CreateReplacing does, for a file that must be whole
  /// or absent: it stays temporary until PutInPlace puts it under its real
  /// name, and every ending the platform sees before that removes it,
  /// whatever was written: CloseAllFiles, DieBySignal, a crash, memory
  /// running out, and Delete of its name. Only a process killed outright
  /// (or a power cut) can leave it behind.
  virtual DosError CreateTemporary(std::string_view name, FileId* file) = 0;

  /// Puts the temporary file `temporary`, written and closed, in place of
  /// `name` in one step, replacing a file of that name: a reader of `name`
  /// finds the old file or the new one, never a part and never none. Files
  /// of other spellings of `name` are deleted afterwards, as CreateReplacing
  /// deletes them. On failure the temporary file stays temporary.
  virtual DosError PutInPlace(std::string_view temporary, std::string_view name) = 0;

  /// True when the file `name` holds exactly `bytes`: a plain file (no
  /// link, no directory) under exactly that spelling, with no other
  /// spelling of the name beside it, read whole. Anything else, a failure
  /// to look or to read included, is false. Nothing is changed.
  virtual bool HoldsExactly(std::string_view name, std::string_view bytes) = 0;

  /// Appends bytes to a file opened by CreateReplacing or CreateTemporary.
  /// The platform may buffer them; they reach the disk at the latest when the
  /// file is closed.
  virtual DosError Write(FileId file, std::string_view bytes) = 0;

  /// Closes a file; what was written stays. Unknown ids are ignored.
  virtual DosError Close(FileId file) = 0;

  /// Closes every file still open, keeping what was written, ignoring
  /// errors; temporary files not put in place are removed.
  virtual void CloseAllFiles() = 0;

  /// Deletes a file (a case variant of the name counts as the same file).
  /// When the directory could not be read to find the other spellings, the
  /// name as given is deleted all the same and the result is
  /// kDirectoryNotRead with the system's cause: files of other spellings
  /// may remain.
  virtual DosError Delete(std::string_view name) = 0;

  /// The host path a DOS name stands for; nothing is opened or created.
  virtual NameLocation Locate(std::string_view name) = 0;

  /// The system's own words for the cause of `error` ("No such file or
  /// directory"); empty when it has no cause.
  virtual std::string DescribeError(DosError error) = 0;

  // --- Time ----------------------------------------------------------------

  /// Milliseconds on a clock that only moves forward.
  virtual uint64_t MonotonicMs() = 0;

  /// Sleeps until MonotonicMs() reaches `deadline`, or less when a signal
  /// arrives (see PendingSignal).
  virtual void SleepUntil(uint64_t deadline) = 0;

  // --- Keyboard ------------------------------------------------------------

  /// True when a key is waiting; nothing is taken.
  virtual bool KeyWaiting() = 0;

  /// Takes one waiting key, an extended key whole; nothing when none waits.
  virtual std::optional<Key> TakeKey() = 0;

  /// Discards every waiting key.
  virtual void FlushKeyboard() = 0;

  // --- Standard output and the screen ---------------------------------------

  /// Writes exactly these bytes to standard output, flushed at once. A
  /// reader that has gone away (a closed pipe) loses the rest, and that is
  /// no error; any other failure is returned, with the system's cause.
  virtual DosError WriteStdout(std::string_view bytes) = 0;

  /// Writes these bytes to standard error, flushed at once.
  virtual void WriteStderr(std::string_view bytes) = 0;

  /// True when there is a terminal that can show the text screen.
  virtual bool HasTerminal() = 0;

  /// True when that display shows no colours (the monochrome palette).
  virtual bool IsMonochromeDisplay() = 0;

  /// Brings the display up to date with `image`. Without a terminal nothing
  /// happens.
  virtual void PresentScreen(const ScreenImage& image) = 0;

  /// Puts the terminal back into the modes it had before the program, with
  /// the cursor visible and attributes reset. Safe to call more than once.
  virtual void RestoreTerminal() = 0;

  // --- Signals ---------------------------------------------------------------

  /// The number of an interrupt or termination signal that has arrived and
  /// not been acted on, or 0.
  virtual int PendingSignal() = 0;

  /// Ends the process by `signal`, with its default action restored, after
  /// CloseAllFiles.
  [[noreturn]] virtual void DieBySignal(int signal) = 0;
};

}  // namespace korviden
