// The seam between the program and the machine it runs on, and the one
// between the platform's portable core and each system.
//
// The program takes everything from the operating system through one
// Platform: files named the DOS way, the environment, the free-memory
// figure, a monotonic clock and sleeping, the keyboard, standard output and
// the text screen. Platform is one concrete class, the same on every
// system: the DOS name lookup and its case index (name_lookup.h, over
// dos_path.h), the open files and their buffering (file_table.h), the error
// policy (file_errors.h), temporary files and their renaming into place,
// the free-memory figure (memory.h), sleeping to a deadline, opening the
// keyboard and screen at their first use and giving them back, and the
// cleanup before an ending by a signal are written there once.
//
// Below it, each system gives one binding of HostCalls, the primitives:
// a look at, a listing of and the opening, creating, removing and renaming
// of one host path; reads, writes and the close of one open file; the
// environment and the error texts; the memory measures; the clock and a
// wait; the keyboard and screen device; standard output and error; the
// signals and the ending by one; and the crash-time path of the header in
// the making (the handles and the kinds of entry they speak of are the
// core's parts': file_table.h, name_lookup.h). POSIX has
// posix/posix_host.h, Windows win32/win32_host.h, and the tests an
// in-memory binding with a scripted clock, keyboard, screen and signals
// (tests/fake_platform.h), so that every line of the core runs inside the
// test process too. One contract suite holds the three to the same answers
// (platform_contract_test.cpp). No other code calls the operating system.
//
// What stays beside the core, for reasons of its own: what a signal or
// crash handler does runs where nothing but process-wide state can be
// reached (posix/signals.h, win32/win32_signals.h); the terminal's and the
// console's inner workings (posix/terminal.h, win32/win32_console.h: raw
// modes, the foreground, a stop and a continue, a wait that takes in keys)
// are each system's own; and the in-memory binding asks the core for no
// write buffering, so that a test sees each write arrive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_table.h"
#include "platform/name_lookup.h"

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

/// Where a DOS name lies on this machine, for messages that tell the sysop
/// where to look.
struct NameLocation {
  std::string path;        ///< the host path the name stands for, as far as it resolves
  std::string directory;   ///< the host path of the directory it lies in
  char unmappedDrive = 0;  ///< the drive letter, when the name's drive maps to no directory
};

/// Which file a path names: the same device and file number, the same file
/// under any of its names (links followed).
struct FileIdentity {
  uint64_t device = 0;
  uint64_t file = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

/// Where an output named by a system path would go, as it stands now.
struct OutputPlace {
  bool exists = false;              ///< a file of the path is there
  bool plainFile = false;           ///< and it is a plain file (not a device, FIFO, socket)
  FileIdentity file;                ///< that file, when it exists
  FileIdentity directory;           ///< the directory the path lies in
  bool inCurrentDirectory = false;  ///< that directory is the current directory
  std::string name;                 ///< the path's last component
  std::string path;                 ///< the path as CreateTemporaryAt and PutInPlaceAt take it
};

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

struct DosNameParts;
struct MemoryFigures;
enum class FileAction;

/// What a primitive met at one spelling of a name: done, a failure, or
/// nothing of that spelling there, upon which the core goes on to the next
/// spelling. Made from a DosError for done or a failure.
class SpellingOutcome {
 public:
  /// Done (kNoError) or failed; implicit, so that a primitive returns its
  /// DosError as it stands.
  constexpr SpellingOutcome(DosError error) : error_(error) {}
  /// Nothing of the spelling is there; `cause` is the system's word for it.
  static constexpr SpellingOutcome Missing(int cause) {
    SpellingOutcome outcome(kNoError);
    outcome.missing_ = true;
    outcome.cause_ = cause;
    return outcome;
  }

  constexpr bool missing() const { return missing_; }
  /// The failure; kNoError when done or missing.
  constexpr DosError error() const { return error_; }
  /// The system's cause of a missing spelling.
  constexpr int missingCause() const { return cause_; }

 private:
  DosError error_;
  bool missing_ = false;
  int cause_ = 0;
};

/// The primitives one system gives the core: each does one thing to the
/// machine and decides nothing the core decides. Host paths are the
/// system's own bytes (on Windows UTF-8, made wide at each call).
class HostCalls {
 public:
  virtual ~HostCalls() = default;

  // --- Names -----------------------------------------------------------------

  /// The host directory drive `drive` (A to Z) maps to; nothing or empty
  /// when it maps to none.
  virtual std::optional<std::string> DriveDirectory(char drive) = 0;
  /// The host path at which a split name starts; `*used` tells how many
  /// of its leading components (".." only) that path already applies.
  virtual DosError StartPath(const DosNameParts& parts, std::string* path, size_t* used) = 0;
  /// One component of a DOS name (code page 437) as the host spells it;
  /// kBadFileName for one the system cannot take. Byte for byte unless a
  /// system says otherwise.
  virtual DosError Spell(std::string_view component, std::string* spelled) {
    spelled->assign(component);
    return kNoError;
  }
  /// `directory` and `name` as one host path; an empty name gives the directory.
  virtual std::string Join(const std::string& directory, const std::string& name) const = 0;
  /// The path as a message shows it (code page 437, absolute).
  virtual std::string Shown(const std::string& path) = 0;
  /// What `path` is; an error only when it cannot be looked at.
  virtual DosError LookAt(const std::string& path, EntryKind* kind) = 0;
  /// The cause a directory component that is not there is reported with.
  virtual int MissingDirectoryCause() const = 0;
  /// True when the system's own lookup finds names in any case.
  virtual bool FindsAnyCase() const = 0;
  /// The stamp of `directory`, with what the path is (only a directory has one).
  virtual DosError Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) = 0;
  /// The entries of `directory`, "." and ".." left out; none, and no
  /// error, when it has just gone.
  virtual DosError List(const std::string& directory, std::vector<std::string>* names) = 0;

  // --- Files -----------------------------------------------------------------

  /// Opens an existing plain file for reading (errors as an open for
  /// reading reports them), or finds nothing of this spelling there.
  virtual SpellingOutcome OpenToRead(const std::string& path, SystemFile* file) = 0;
  /// Opens what is under exactly this spelling for reading, never through
  /// a link (a link is kAccessDenied), to be read once and closed, or finds
  /// nothing of this spelling there. What is no plain file may open, and
  /// then gives no plain file's bytes.
  virtual SpellingOutcome OpenOwnToRead(const std::string& path, SystemFile* file) = 0;
  /// Makes a new, empty file under exactly this spelling, in place of a
  /// file of that spelling, never writing through a link or into another
  /// file's bytes.
  virtual DosError CreateNew(const std::string& path, SystemFile* file) = 0;
  /// Makes a new, empty file under exactly this spelling only if nothing is
  /// there (O_EXCL, CREATE_NEW): whatever is there but a directory is
  /// removed first, whatever its mode or owner; a directory, or anything
  /// that comes back in between, is an error, and nothing that was there is
  /// ever opened.
  virtual DosError CreateExclusive(const std::string& path, SystemFile* file) = 0;
  /// Opens the file `path`, made when it is not there, and takes its
  /// exclusive lock without waiting; kSharingViolation when another
  /// process holds it. The lock lasts as long as `*file` is open.
  virtual DosError LockFile(const std::string& path, SystemFile* file) = 0;
  /// Removes the file `path` (never a directory), or finds nothing there.
  virtual SpellingOutcome Remove(const std::string& path) = 0;
  /// Renames the file `from` to `to` in one step, replacing a file of
  /// exactly that spelling at once (a link of the name too, never what it
  /// points to); errors as a write reports them.
  virtual DosError Rename(const std::string& from, const std::string& to) = 0;
  /// Reads up to `length` bytes at `offset`; no bytes and no error at the end.
  virtual DosError ReadSome(SystemFile file, uint64_t offset, char* into, size_t length,
                            size_t* got) = 0;
  /// Hands every byte to the file.
  virtual DosError WriteAll(SystemFile file, std::string_view bytes) = 0;
  /// Closes the file; `action` says what a failure belongs to.
  virtual DosError CloseFile(SystemFile file, FileAction action) = 0;
  /// Where the output named by the system path `path` would go, as
  /// Platform::InspectOutputPath tells it.
  virtual DosError InspectOutputPath(std::string_view path, OutputPlace* place) = 0;
  /// Hands the path of the temporary file in the making (empty for none)
  /// to what removes it on a crash or an ending for want of memory, which
  /// cannot take the ordered way.
  virtual void ShareTemporaryFile(const std::string& path) = 0;

  // --- The rest of the machine -----------------------------------------------

  virtual std::optional<std::string> GetEnvironment(std::string_view name) = 0;
  /// The system's own words for the cause of `error`; empty when it has none.
  virtual std::string DescribeError(DosError error) = 0;
  /// The figures the free memory is made of, as they are now.
  virtual MemoryFigures MeasureMemory() = 0;
  /// Milliseconds on a clock that only moves forward.
  virtual uint64_t MonotonicMs() = 0;
  /// Waits up to `ms` milliseconds, or less when a signal arrives.
  virtual void WaitAtMost(uint64_t ms) = 0;
  /// Writes to standard output, as Platform::WriteStdout says.
  virtual DosError WriteStdout(std::string_view bytes) = 0;
  virtual void WriteStderr(std::string_view bytes) = 0;
  /// Whether the display shows no colours; opens nothing.
  virtual bool IsMonochromeDisplay() = 0;
  /// As Platform::PendingSignal.
  virtual int PendingSignal() = 0;
  /// Ends the process by `signal`, the system's way; its files are closed
  /// and the device given back already.
  [[noreturn]] virtual void DieBySignal(int signal) = 0;

  // --- The keyboard and the screen ---------------------------------------------
  // The core opens the device at its first use and calls nothing else of it
  // before; it may be absent, and then no key waits and nothing is painted.

  virtual void OpenDevice() = 0;
  /// True when there is a screen that can be painted.
  virtual bool CanPaint() = 0;
  virtual bool KeyWaiting() = 0;
  /// Takes one waiting key, an extended key whole.
  virtual std::optional<Key> TakeKey() = 0;
  virtual void FlushKeyboard() = 0;
  /// Brings the screen up to date with `image`.
  virtual void Present(const ScreenImage& image) = 0;
  /// Hands the device back as it was found. Safe to call again; a later
  /// call of any other device function takes it once more.
  virtual void RestoreDevice() = 0;
};

class Platform {
 public:
  /// `host` must outlive the platform. `writeBufferBytes` 0 hands every
  /// write to the system at once.
  explicit Platform(HostCalls& host, size_t writeBufferBytes = FileTable::kWriteBufferBytes);
  /// Closes every file still open, as CloseAllFiles does.
  ~Platform();
  Platform(const Platform&) = delete;
  Platform& operator=(const Platform&) = delete;

  // --- Environment -------------------------------------------------------

  /// The value of an environment variable, or nothing when it is not set.
  std::optional<std::string> GetEnvironment(std::string_view name);

  /// Bytes this process can still allocate, capped at 2,147,483,647.
  int64_t FreeMemory();

  // --- Files ---------------------------------------------------------------
  // Names are DOS names: "\" and "/" both separate components, each
  // component is found without regard to case, a drive prefix X: maps to a
  // directory, and a relative name is relative to the current directory.

  /// Opens an existing file for reading only, denying nothing to others.
  DosError OpenRead(std::string_view name, FileId* file);

  /// Reads up to `length` bytes at `offset`; `*got` tells how many came.
  /// Fewer than asked (also none) means the end of the file was reached.
  DosError ReadAt(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got);

  /// Creates a new, empty file for writing in place of any old file of that
  /// name (in any case). Never writes through a link into another file.
  DosError CreateReplacing(std::string_view name, FileId* file);

  /// Creates a file for one that must be whole or absent, always a new file
  /// of this process's own: whatever stands under the name (a file of any
  /// mode or owner, a link, a device, a FIFO, a socket; other spellings
  /// too) is removed first and the file is made only if none is there
  /// (O_EXCL, CREATE_NEW), so nothing that was there is ever opened or
  /// written; a directory of the name is an error. The file stays temporary
  /// until PutInPlace puts it under its real name, and every ending the
  /// platform sees before that removes it, whatever was written:
  /// CloseAllFiles, DieBySignal, a crash, memory running out, and Delete of
  /// its name. Only a process killed outright (or a power cut) can leave it
  /// behind.
  DosError CreateTemporary(std::string_view name, FileId* file);

  /// Puts the temporary file `temporary`, written and closed, in place of
  /// `name` in one step, replacing a file of that name: a reader of `name`
  /// finds the old file or the new one, never a part and never none. Files
  /// of other spellings of `name` are deleted afterwards, as CreateReplacing
  /// deletes them. On failure the temporary file stays temporary.
  DosError PutInPlace(std::string_view temporary, std::string_view name);

  /// True when the file `name` holds exactly `bytes`: a plain file (no
  /// link, no directory) under exactly that spelling, with no other
  /// spelling of the name beside it, read whole. Anything else, a failure
  /// to look or to read included, is false. Nothing is changed.
  bool HoldsExactly(std::string_view name, std::string_view bytes);

  /// Appends bytes to a file opened by CreateReplacing or CreateTemporary.
  /// The platform may buffer them; they reach the disk at the latest when the
  /// file is closed.
  DosError Write(FileId file, std::string_view bytes);

  /// Closes a file; what was written stays. Unknown ids are ignored.
  DosError Close(FileId file);

  /// Closes every file still open, keeping what was written, ignoring
  /// errors; temporary files not put in place are removed.
  void CloseAllFiles();

  /// Deletes a file (a case variant of the name counts as the same file).
  /// When the directory could not be read to find the other spellings, the
  /// name as given is deleted all the same and `*directoryUnread` (when
  /// given) tells the error of reading it: files of other spellings may
  /// remain. It is kNoError when the directory was read.
  DosError Delete(std::string_view name, DosError* directoryUnread = nullptr);

  // Outputs the sysop names on the command line by a path of the system's
  // own (its bytes, UTF-8 on Windows), not a DOS name: taken as given,
  // never looked up by case.

  /// Where the output `path` would go; nothing is opened or created. The
  /// directory part missing or not a directory gives kPathNotFound; the
  /// path a directory, or its directory one that may not be written to,
  /// kAccessDenied; each with the system's cause.
  DosError InspectOutputPath(std::string_view path, OutputPlace* place);

  /// CreateTemporary for the system path `path`, as InspectOutputPath gave it.
  DosError CreateTemporaryAt(std::string_view path, FileId* file);

  /// PutInPlace for system paths: one rename of `temporary` over `path`.
  DosError PutInPlaceAt(std::string_view temporary, std::string_view path);

  /// Makes the file `name` when it is not there and takes its lock, which
  /// this process then holds until the platform is destroyed or the
  /// process ends, however it ends (the system drops it with the process,
  /// so no lock outlives a killed run). kSharingViolation when another
  /// process holds it; another error when the file cannot be made or
  /// opened. Taking it again is no error. The lock file is kept open
  /// outside the file table, so that neither CloseAllFiles nor an ending by
  /// a signal lets the lock go before the process ends: the temporary files
  /// are gone first.
  DosError LockExclusively(std::string_view name);

  /// The host path a DOS name stands for; nothing is opened or created.
  NameLocation Locate(std::string_view name);

  /// The system's own words for the cause of `error` ("No such file or
  /// directory"); empty when it has no cause.
  std::string DescribeError(DosError error);

  // --- Time ----------------------------------------------------------------

  /// Milliseconds on a clock that only moves forward. Inline, as is
  /// PendingSignal: the scan asks both between records.
  uint64_t MonotonicMs() { return host_.MonotonicMs(); }

  /// Sleeps until MonotonicMs() reaches `deadline`, or less when a signal
  /// arrives (see PendingSignal).
  void SleepUntil(uint64_t deadline);

  // --- Keyboard ------------------------------------------------------------

  /// True when a key is waiting; nothing is taken.
  bool KeyWaiting();

  /// Takes one waiting key, an extended key whole; nothing when none waits.
  std::optional<Key> TakeKey();

  /// Discards every waiting key.
  void FlushKeyboard();

  // --- Standard output and the screen ---------------------------------------

  /// Writes exactly these bytes to standard output, flushed at once. A
  /// reader that has gone away (a closed pipe) loses the rest, and that is
  /// no error; any other failure is returned, with the system's cause.
  DosError WriteStdout(std::string_view bytes);

  /// Writes these bytes to standard error, flushed at once.
  void WriteStderr(std::string_view bytes);

  /// True when there is a terminal that can show the text screen.
  bool HasTerminal();

  /// True when that display shows no colours (the monochrome palette).
  bool IsMonochromeDisplay();

  /// Brings the display up to date with `image`. Without a terminal nothing
  /// happens.
  void PresentScreen(const ScreenImage& image);

  /// Puts the terminal back into the modes it had before the program, with
  /// the cursor visible and attributes reset. Safe to call more than once.
  void RestoreTerminal();

  // --- Signals ---------------------------------------------------------------

  /// The number of an interrupt or termination signal that has arrived and
  /// not been acted on, or 0.
  int PendingSignal() { return host_.PendingSignal(); }

  /// Ends the process by `signal`, with its default action restored, after
  /// CloseAllFiles.
  [[noreturn]] void DieBySignal(int signal);

  // --- For tests -------------------------------------------------------------

  /// How many times a directory was read to find a name by case.
  int DirectoryReads() const;
  /// How many times a directory's stamp was taken to keep that index fresh.
  int DirectoryLooks() const;

 private:
  enum class NameUse { kOpening, kChanging };
  /// What removing the spellings of one name found, gathered over all of
  /// them, for the outcome of the whole removal: a file removed, a
  /// directory of the name in the way (a delete of it is refused), or
  /// nothing there (not found, with the system's cause).
  struct Removal {
    bool removed = false;       ///< at least one spelling was a file, now removed
    bool directoryMet = false;  ///< a directory of the name, which stays
    int missingCause = 0;       ///< the system's cause for a spelling that was not there
  };

  void OpenDevice();
  void BeginFileOperation() { ++operation_; }
  /// True when a change of `file` may take the look of the operation just before.
  bool LookLent(const HostName& file, NameUse use) const;
  DosError CaseVariants(const HostName& file, NameUse use, std::vector<std::string>* variants);
  DosError RemoveSpelling(const std::string& directory, const std::string& name, Removal* removal);
  /// Makes the file `host` after removing the other spellings of its name;
  /// `exclusive` as HostCalls::CreateExclusive makes it.
  DosError CreateNamed(const HostName& host, bool exclusive, FileId* file);
  void ForgetTemporary(const std::string& path);

  HostCalls& host_;
  NameLookup names_;
  FileTable files_;
  bool deviceOpen_ = false;
  std::vector<std::string> temporaries_;  ///< host paths made by CreateTemporary, not yet in place
  std::optional<SystemFile> lock_;        ///< the file LockExclusively holds
  uint64_t operation_ = 0;                ///< file operations begun so far
  uint64_t lookOperation_ = 0;            ///< the operation that last looked at a directory
  std::string lookDirectory_;             ///< the directory it looked at
};

}  // namespace korviden
