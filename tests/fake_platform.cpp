/*
 * Keeps a whole machine in maps and counters: files and directories by path, faults by upper-cased
 * path, a clock, keys, signals and captured output. Set-up and inspection calls take DOS names and
 * turn them into tree paths through SetUpPath, whereas the primitives get finished paths from the
 * core and match them in exact case. An open hands out a heap Handle holding a path, and reads and
 * writes look the bytes up by that path each time. Time passes only through now_, against which
 * keys and signals are held to decide whether they are due.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file_errors.h"
#include "platform/memory.h"

namespace korviden {

namespace {

// Without a separator the whole path is the last component, so "X:" gives "X:"; the root "\" gives
// an empty string.
std::string LastComponent(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

// Gives kNoError for a key without a fault, so callers can test the result directly. Setting a
// fault to kNoError therefore lifts it.
DosError FaultOf(const std::map<std::string, DosError>& faults, const std::string& key) {
  auto it = faults.find(key);
  return it == faults.end() ? kNoError : it->second;
}

}  // namespace

// --- The tree under the name lookup --------------------------------------------

struct InMemoryHost::Handle {
  // Reads and writes go by this path and not by the stored bytes, so a handle outlives the removal
  // of its file and does not follow a rename.
  std::string path;
  std::string faultKey;  ///< taken at the open, so that a close needs no memory
  bool lock = false;     ///< LockFile's, not counted open

  // SystemFile carries the pointer itself, so only values made by NewHandle or LockFile may be
  // passed here, and none after CloseFile.
  static Handle* Of(SystemFile file) { return reinterpret_cast<Handle*>(file); }
};

// The caller owns the handle until CloseFile deletes it. LockFile makes its handle itself, to stay
// out of this count.
SystemFile InMemoryHost::NewHandle(const std::string& path, const std::string& faultKey) {
  SystemFile file = reinterpret_cast<SystemFile>(new Handle{path, faultKey});
  ++openHandles_;
  return file;
}

// A read at the end of a file's bytes costs no wait: its size is known.
DosError InMemoryHost::ReadSome(SystemFile file, uint64_t offset, char* into, size_t length,
                                size_t* got) {
  const Handle& handle = *Handle::Of(file);
  *got = 0;
  // Trace and delay come before the fault check, so a read that is made to fail still shows in the
  // trace and still takes its time.
  auto stored = stored_.find(handle.path);
  if (stored != stored_.end() && offset < stored->second.size()) {
    trace_.push_back("read " + handle.path + " " + std::to_string(offset));
    now_ += readDelay_;
  }
  auto fault = readFaults_.find(handle.faultKey);
  // The fault is judged by the bytes asked for, not by those the file has. With a fault at 100, a
  // read of 20 from 80 passes (100 is not above 100), while 20 from 90 fails as a whole and
  // delivers nothing, not even bytes 90 to 99.
  if (fault != readFaults_.end() && offset + length > fault->second.first) {
    return fault->second.second;
  }
  if (stored == stored_.end()) return kNoError;  // removed while open: empty
  const std::string& bytes = stored->second;
  if (offset >= bytes.size()) return kNoError;
  *got = std::min<uint64_t>(length, bytes.size() - offset);
  std::memcpy(into, bytes.data() + offset, *got);
  return kNoError;
}

// Adds at the end in every case, since a handle keeps no position. Looking the path up with []
// makes the entry again if the file was removed while open. Changed is not called, so growing a
// file does not alter its directory's stamp.
DosError InMemoryHost::WriteAll(SystemFile file, std::string_view bytes) {
  const Handle& handle = *Handle::Of(file);
  std::string& stored = stored_[handle.path];
  auto fault = writeFaults_.find(handle.faultKey);
  if (fault != writeFaults_.end() && stored.size() + bytes.size() > fault->second.first) {
    const size_t limit = fault->second.first;
    // Keeps what fits, as a full disk would: with a limit of 10 and 8 bytes stored, a write of 5
    // adds 2 and fails. A file already past the limit gets 0 more, and the test before the
    // subtraction keeps it from wrapping round.
    stored.append(bytes.substr(0, limit > stored.size() ? limit - stored.size() : 0));
    return fault->second.second;
  }
  stored.append(bytes);
  return kNoError;
}

// The handle is gone even when a fault is returned, so a failed close must not be tried again. The
// fault is looked up first because its key lives in the handle.
DosError InMemoryHost::CloseFile(SystemFile file, FileAction) {
  Handle* handle = Handle::Of(file);
  const DosError fault = FaultOf(closeFaults_, handle->faultKey);
  if (!handle->lock) --openHandles_;
  delete handle;
  return fault;
}

InMemoryHost::InMemoryHost() {
  // The current directory, and the root.
  directories_[""] = nextIdentity_++;
  directories_["\\"] = nextIdentity_++;
  // Room for the trace, so that giving the terminal back needs no memory,
  // for what a run writes to standard error, so that writing those lines
  // needs none either, and for the path shared for a crash, as on a real
  // platform.
  trace_.reserve(4096);
  // This room and the next are counted in characters, the trace's in entries; beyond them the
  // strings allocate again.
  stderr_.reserve(4096);
  sharedTemporary_.reserve(4096);
}

InMemoryHost::~InMemoryHost() = default;

// "X:\A\B" gives "X:\A", "X:\A" gives "X:", and "X:" or a bare name gives "", the current
// directory. Keeping at least one character makes "\A" give "\", and so the root is its own
// parent.
std::string InMemoryHost::ParentOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return "";
  return path.substr(0, std::max<size_t>(separator, 1));
}

// Walks upwards until it meets a directory that is there: for "X:\A\B" on an empty tree it makes
// "X:\A\B", "X:\A" and "X:", then stops at "". The walk ends because the constructor puts in ""
// and "\", and no directory is ever taken out.
void InMemoryHost::PutDirectory(const std::string& path) {
  for (std::string at = path; !directories_.count(at); at = ParentOf(at)) {
    directories_[at] = nextIdentity_++;
    Changed(at);
  }
}

// Replaces the bytes of a file already there, and counts as a change of the directory in that case
// too.
void InMemoryHost::PutFile(const std::string& path, std::string_view bytes) {
  PutDirectory(ParentOf(path));
  stored_[path] = std::string(bytes);
  Changed(path);
}

// Counts a change only when something was there to remove. Open handles on the path stay valid and
// then read as empty.
void InMemoryHost::Erase(const std::string& path) {
  if (stored_.erase(path)) Changed(path);
}

// Turns the start of a split name into a tree path: "." becomes "", "/" becomes "\", and a drive's
// directory stays as it is. No component is used up, so the lookup goes on from the first one.
DosError InMemoryHost::StartPath(const DosNameParts& parts, std::string* path, size_t* used) {
  *used = 0;
  *path = parts.start == "." ? "" : parts.start == "/" ? "\\" : parts.start;
  return kNoError;
}

std::string InMemoryHost::Join(const std::string& directory, const std::string& name) const {
  if (name.empty()) return directory;
  if (directory.empty()) return name;
  if (directory.back() == '\\' || directory.back() == '/') return directory + name;
  // Only a directory that begins with "/" and has no backslash is joined the POSIX way: "/srv/bbs"
  // and "A" give "/srv/bbs/A", while "X:" and "A" give "X:\A".
  const bool posixWay = directory.front() == '/' && directory.find('\\') == std::string::npos;
  return directory + (posixWay ? "/" : "\\") + name;
}

DosError InMemoryHost::LookAt(const std::string& path, EntryKind* kind) {
  *kind = directories_.count(path) ? EntryKind::kDirectory
          : stored_.count(path)    ? EntryKind::kOther
                                   : EntryKind::kMissing;
  return kNoError;
}

DosError InMemoryHost::Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) {
  if (DosError error = LookAt(directory, kind)) return error;
  if (*kind != EntryKind::kDirectory) return kNoError;
  *stamp = DirectoryStamp{0, directories_[directory], static_cast<int64_t>(changes_[directory]), 0};
  return kNoError;
}

// Goes through the whole tree and keeps the direct children, files first and then directories,
// each group in path order. A directory that does not exist gives an empty list and no error.
DosError InMemoryHost::List(const std::string& directory, std::vector<std::string>* names) {
  names->clear();
  for (const auto& [path, bytes] : stored_) {
    if (ParentOf(path) == directory) names->push_back(LastComponent(path));
  }
  for (const auto& [path, identity] : directories_) {
    // The root and the current directory are their own parents, so without the first test each
    // would list itself.
    if (path != directory && ParentOf(path) == directory) names->push_back(LastComponent(path));
  }
  return kNoError;
}

// Noted in the trace before anything is checked, so failed opens are there too. An injected fault
// wins over what the tree holds, which lets a test fail the open of a file that does not exist.
SpellingOutcome InMemoryHost::OpenToRead(const std::string& path, SystemFile* file) {
  trace_.push_back("open " + path);
  const std::string key = AsciiUpper(path);
  if (DosError fault = FaultOf(openFaults_, key)) return fault;
  if (directories_.count(path)) return kAccessDenied;
  if (!stored_.count(path)) return SpellingOutcome::Missing(0);
  *file = NewHandle(path, key);
  return kNoError;
}

SpellingOutcome InMemoryHost::OpenOwnToRead(const std::string& path, SystemFile* file) {
  return OpenToRead(path, file);
}

// Called by the cleanup of an ending for want of memory too, which the
// real systems do without allocating: the log may lack the entry then.
SpellingOutcome InMemoryHost::Remove(const std::string& path) {
  try {
    log_.push_back("delete " + path);
  } catch (const std::bad_alloc&) {
  }
  // The log entry above stands for the request, so it is there even when the removal then fails.
  if (DosError fault = FaultOf(deleteFaults_, AsciiUpper(path))) return fault;
  if (directories_.count(path)) return kAccessDenied;
  if (!stored_.count(path)) return SpellingOutcome::Missing(0);
  Erase(path);
  return kNoError;
}

// Replaces a file already at `to` and makes its directories if need be. A refused rename changes
// nothing and leaves no entry in the log.
DosError InMemoryHost::Rename(const std::string& from, const std::string& to) {
  if (DosError fault = FaultOf(putFaults_, AsciiUpper(to))) return fault;
  if (!stored_.count(from)) return kFileNotFound;
  if (directories_.count(to)) return kAccessDenied;
  // The bytes are taken out before the erase, which would otherwise destroy them; it also lets a
  // rename onto the same path keep its contents.
  std::string bytes = std::move(stored_[from]);
  Erase(from);
  PutFile(to, bytes);
  log_.push_back("put " + from + " " + to);
  return kNoError;
}

// A file already at the path is emptied, not refused. Unlike PutFile this wants the directory to
// exist, and answers kPathNotFound when it does not.
DosError InMemoryHost::CreateNew(const std::string& path, SystemFile* file) {
  const std::string key = AsciiUpper(path);
  if (DosError fault = FaultOf(openFaults_, key)) return fault;
  if (!directories_.count(ParentOf(path))) return kPathNotFound;
  if (directories_.count(path)) return kAccessDenied;
  log_.push_back("create " + path);
  std::string& bytes = stored_[path];
  bytes.clear();
  Changed(path);
  *file = NewHandle(path, key);
  return kNoError;
}

DosError InMemoryHost::CreateExclusive(const std::string& path, SystemFile* file) {
  // Checked here although CreateNew checks it again: a fault found only there would come after the
  // old file had been erased.
  if (DosError fault = FaultOf(openFaults_, AsciiUpper(path))) return fault;
  if (directories_.count(path)) return kAccessDenied;
  Erase(path);
  return CreateNew(path, file);
}

DosError InMemoryHost::LockFile(const std::string& path, SystemFile* file) {
  const std::string key = AsciiUpper(path);
  if (DosError fault = FaultOf(openFaults_, key)) return fault;
  if (!directories_.count(ParentOf(path))) return kPathNotFound;
  if (directories_.count(path)) return kAccessDenied;
  // The lock is refused before the file is made, so a lock held elsewhere leaves the tree as it
  // was.
  if (heldElsewhere_.count(key)) return kSharingViolation;
  // A lock file already there keeps its bytes; only a missing one is made, empty.
  if (!stored_.count(path)) PutFile(path, "");
  *file = reinterpret_cast<SystemFile>(new Handle{path, key, /*lock=*/true});
  return kNoError;
}

// --- The binding's machine ------------------------------------------------------

std::optional<std::string> InMemoryHost::DriveDirectory(char drive) {
  return DriveOf(drive, /*anyDrive=*/false);
}

// A drive is the directory of its variable, else the in-memory drive, which
// the program finds only once something was put on it.
std::optional<std::string> InMemoryHost::DriveOf(char drive, bool anyDrive) const {
  auto mapped = environment_.find(std::string("KORVIDEN_DRIVE_") + drive);
  // A variable set to an empty value counts as not set, so the in-memory drive is used then.
  if (mapped != environment_.end() && !mapped->second.empty()) return mapped->second;
  const std::string own{drive, ':'};
  if (anyDrive || directories_.count(own)) return own;
  return std::nullopt;
}

std::string InMemoryHost::SetUpPath(std::string_view name, bool directory) const {
  DosNameParts parts;
  // Set-up accepts a drive on which nothing was put yet; otherwise the first file could never be
  // put on "X:".
  const DriveMap anyDrive = [this](char drive) { return DriveOf(drive, true); };
  if (SplitDosName(name, anyDrive, &parts)) return std::string(name);
  std::string path = parts.start == "." ? "" : parts.start == "/" ? "\\" : parts.start;
  if (parts.components.empty()) return path;
  // What is there in any case, else the name as given.
  auto inAnyCase = [&path](const auto& entries, const std::string& component) {
    const std::string exact = component;
    for (const auto& entry : entries) {
      const std::string& candidate = entry.first;
      if (ParentOf(candidate) == path && AsciiUpper(LastComponent(candidate)) == AsciiUpper(exact))
        return LastComponent(candidate);
    }
    return exact;
  };
  for (size_t i = 0; i + 1 < parts.components.size(); ++i) {
    path = Join(path, inAnyCase(directories_, parts.components[i]));
  }
  const std::string& last = parts.components.back();
  return Join(path, directory ? inAnyCase(directories_, last) : inAnyCase(stored_, last));
}

// Gives the same key as upper-casing the path in a primitive, whatever case the program opens the
// file in. The drive is resolved at this moment, so KORVIDEN_DRIVE_ variables must be set before
// the faults that depend on them.
std::string InMemoryHost::FaultKey(std::string_view name) const {
  return AsciiUpper(SetUpPath(name));
}

void InMemoryHost::AddDirectory(std::string_view name) {
  PutDirectory(SetUpPath(name, /*directory=*/true));
}

void InMemoryHost::AddFile(std::string_view name, std::string_view bytes) {
  const std::string path = SetUpPath(name);
  // The directory as the tree spells it, with the last component as the caller spells it: adding
  // "X:\FILES\readme.txt" over "X:\Files\README.TXT" leaves only "X:\Files\readme.txt".
  const std::string given = Join(ParentOf(path), LastComponent(std::string(name)));
  if (path != given) Erase(path);  // in another case: the name as given replaces it
  PutFile(stored_.count(path) ? path : given, bytes);
}

void InMemoryHost::RemoveFile(std::string_view name) {
  Erase(SetUpPath(name));
}

void InMemoryHost::SetEnvironment(std::string_view name, std::string_view value) {
  environment_[std::string(name)] = std::string(value);
}

// Keys must be added in order of time, since only the front one is looked at: a key for 500 added
// after one for 2000 is held back until 2000.
void InMemoryHost::TypeKey(uint64_t atMs, uint8_t code, bool extended) {
  keys_.push_back(TypedKey{atMs, Key{extended, code}});
}

// Signals may be added in any order; when several are due, the one added first is the one
// reported.
void InMemoryHost::SendSignal(uint64_t atMs, int signal) {
  signals_.push_back({atMs, signal});
}

void InMemoryHost::FailOpen(std::string_view name, DosError error) {
  openFaults_[FaultKey(name)] = error;
}
void InMemoryHost::FailReadAt(std::string_view name, uint64_t offset, DosError error) {
  readFaults_[FaultKey(name)] = {offset, error};
}
void InMemoryHost::FailWriteBeyond(std::string_view name, size_t limit, DosError error) {
  writeFaults_[FaultKey(name)] = {limit, error};
}
void InMemoryHost::FailClose(std::string_view name, DosError error) {
  closeFaults_[FaultKey(name)] = error;
}
void InMemoryHost::HoldLockElsewhere(std::string_view name) {
  heldElsewhere_.insert(FaultKey(name));
}
void InMemoryHost::FailDelete(std::string_view name, DosError error) {
  deleteFaults_[FaultKey(name)] = error;
}
void InMemoryHost::FailPutInPlace(std::string_view name, DosError error) {
  putFaults_[FaultKey(name)] = error;
}

bool InMemoryHost::FileExists(std::string_view name) const {
  return stored_.count(SetUpPath(name)) != 0;
}

// A missing file and an empty one both give an empty string; FileExists tells them apart.
std::string InMemoryHost::FileBytes(std::string_view name) const {
  auto it = stored_.find(SetUpPath(name));
  return it == stored_.end() ? std::string() : it->second;
}

std::vector<std::string> InMemoryHost::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [path, bytes] : stored_) names.push_back(path);
  return names;
}

// A variable set to an empty value is returned as such, apart from one not set at all.
std::optional<std::string> InMemoryHost::GetEnvironment(std::string_view name) {
  auto it = environment_.find(std::string(name));
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

MemoryFigures InMemoryHost::MeasureMemory() {
  MemoryFigures figures;
  figures.available = freeMemory_;
  return figures;
}

// Takes a path of the tree and matches it in exact case, without SetUpPath. The answer is gathered
// in `found`, so on an error `*place` is left untouched.
DosError InMemoryHost::InspectOutputPath(std::string_view path, OutputPlace* place) {
  OutputPlace found;
  found.path = std::string(path);
  found.name = LastComponent(found.path);
  const std::string directory = ParentOf(found.path);
  if (!directories_.count(directory)) return kPathNotFound;
  if (directories_.count(found.path)) return kAccessDenied;
  found.directory = {0, directories_[directory]};
  found.exists = stored_.count(found.path) != 0;
  found.plainFile = found.exists;
  // Files have no identity number of their own, so a hash of the path serves; the leading 1 keeps
  // the pair apart from a directory's, which begins with 0.
  if (found.exists) found.file = {1, std::hash<std::string>{}(found.path)};
  found.inCurrentDirectory = directory.empty();
  *place = std::move(found);
  return kNoError;
}

std::string InMemoryHost::DescribeError(DosError error) {
  return error.cause() == 0 ? "" : "system error " + std::to_string(error.cause());
}

// The step is added before the hook runs, and the clock is read after it, so time added by the
// hook with AdvanceClock is in the result.
uint64_t InMemoryHost::MonotonicMs() {
  now_ += clockStep_;
  // Only FakePlatform derives from the binding.
  if (clockHook_) clockHook_(static_cast<FakePlatform&>(*this));
  return now_;
}

// A signal due before the wait is over cuts it short, as on a real system.
void InMemoryHost::WaitAtMost(uint64_t ms) {
  uint64_t until = now_ + ms;
  for (const auto& [at, signal] : signals_) {
    if (at > now_ && at < until) until = at;
  }
  now_ = until;
}

// Copying into the string uses the room reserved in the constructor; moving another string in
// would give that room up.
void InMemoryHost::ShareTemporaryFile(const std::string& path) {
  sharedTemporary_ = path;
}

// Even a look that finds no key marks the device as taken, so a RestoreDevice must follow.
bool InMemoryHost::KeyWaiting() {
  deviceTaken_ = true;
  return !keys_.empty() && keys_.front().at <= now_;
}

std::optional<Key> InMemoryHost::TakeKey() {
  deviceTaken_ = true;
  if (!KeyWaiting()) return std::nullopt;
  Key key = keys_.front().key;
  keys_.erase(keys_.begin());
  return key;
}

// Drops only the keys due by now; those timed for later still arrive.
void InMemoryHost::FlushKeyboard() {
  deviceTaken_ = true;
  while (KeyWaiting()) keys_.erase(keys_.begin());
}

DosError InMemoryHost::WriteStdout(std::string_view bytes) {
  // A failing write uses up one of the failures asked for and leaves no mark in the output, the
  // times or the trace. Once they are used up, writes succeed again.
  if (stdoutFault_ && stdoutFailures_ > 0) {
    --stdoutFailures_;
    return stdoutFault_;
  }
  stdout_.append(bytes);
  stdoutTimes_.push_back({now_, std::string(bytes)});
  trace_.push_back("stdout " + std::string(bytes));
  return kNoError;
}

void InMemoryHost::Present(const ScreenImage& image) {
  // Without a terminal nothing is counted or kept, and the device is not marked as taken.
  if (!hasTerminal_) return;
  deviceTaken_ = true;
  shown_ = image;
  ++presentCount_;
  trace_.push_back("frame");
  if (keepFrames_) frames_.push_back({now_, image});
}

// Looking does not use the signal up: once due, it is reported at every call.
int InMemoryHost::PendingSignal() {
  for (const auto& [at, signal] : signals_) {
    if (at <= now_) return signal;
  }
  return 0;
}

// The flag and the count are set before the trace entry, so they hold even when there is no memory
// for it.
void InMemoryHost::RestoreDevice() {
  deviceTaken_ = false;
  ++restoreCount_;
  try {
    trace_.push_back("restore");
  } catch (const std::bad_alloc&) {
  }
}

// The signal stays pending, as it would for a process that really dies: an
// ending that catches whatever is thrown still sees it.
void InMemoryHost::DieBySignal(int signal) {
  throw FakeSignalDeath{signal};
}

// InMemoryHost is the first base, so it is complete when the core receives it, and it is destroyed
// only after the core. Changing the order of the bases would break both.
FakePlatform::FakePlatform() : Platform(static_cast<HostCalls&>(*this), /*writeBufferBytes=*/0) {}

FakePlatform::~FakePlatform() = default;

}  // namespace korviden
