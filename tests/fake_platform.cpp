/*
 * Simulates files, clock, keyboard, signals and screen in memory so that a test can script a run
 * and inspect what it did. Names become upper-case keys, and the file operations resolve those
 * against the files and directories held before they consult the injected faults. An open file is
 * only an id mapped to a key, so reads and writes look its contents up afresh and see changes made
 * meanwhile. Keys and signals become due by comparison with one shared clock, which reads,
 * sleeping and time queries can move.
 */
#include "fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file_errors.h"

namespace korviden {

namespace {

// "C:\BBS\X.DAT" gives "C:\BBS", while "1.HDR" and "\BBS" both give the empty key.
std::string ParentOf(const std::string& key) {
  size_t slash = key.rfind('\\');
  return slash == std::string::npos ? std::string() : key.substr(0, slash);
}

}  // namespace

FakePlatform::FakePlatform() {
  // The empty key is the parent of plain names such as "1.HDR". Without it, creating one would end
  // in kPathNotFound.
  directories_.insert("");
  // Room for what a run writes to standard error and for its trace, so
  // that neither writing those lines nor giving the terminal back needs
  // memory, as on a real platform.
  stderr_.reserve(4096);
  trace_.reserve(4096);
}

DosError FakePlatform::KeyOf(std::string_view name, std::string* key) {
  // Every drive is there: its names are held under "X:".
  const DriveMap drives = [](char drive) { return std::optional<std::string>({drive, ':'}); };
  DosNameParts parts;
  key->clear();
  if (DosError error = SplitDosName(name, drives, &parts)) return error;
  // A start of "." adds nothing to the key, so "bbs\x.dat" becomes "BBS\X.DAT". A start of "/"
  // leaves the key empty too, but the loop then puts a backslash before the first component, which
  // keeps "\BBS" distinct from "BBS".
  if (parts.start != ".") *key = parts.start == "/" ? "" : parts.start;
  for (const std::string& component : parts.components) {
    if (parts.start != "." || !key->empty()) key->push_back('\\');
    key->append(AsciiUpper(component));
  }
  return kNoError;
}

// Drops the error: a name the grammar refuses gives the empty key, which is also a directory's
// key, so set-up calls need valid names.
std::string FakePlatform::StoredKey(std::string_view name) {
  std::string key;
  KeyOf(name, &key);
  return key;
}

// Directory components first as given, then without an empty extension
// ("BBS." is BBS); the last component so too when opening to read.
DosError FakePlatform::Find(std::string_view name, NameUse use, std::string* key) const {
  std::string given;
  if (DosError error = KeyOf(name, &given)) return error;
  key->clear();
  size_t begin = 0;
  // Each pass settles one component on top of the part already resolved. A name that is nowhere is
  // no error here: its key comes back as given, and the caller decides what its absence means.
  while (begin <= given.size()) {
    size_t end = given.find('\\', begin);
    if (end == std::string::npos) end = given.size();
    const bool last = end == given.size();
    const std::string component = given.substr(begin, end - begin);
    std::string exact = *key;
    // Tests the position, not whether the key is empty: the first component of "\BBS" is empty,
    // and its backslash must still be put back.
    if (begin > 0) exact.push_back('\\');
    exact += component;
    const std::optional<std::string> bare = WithoutEmptyExtension(component);
    const bool there =
        last ? files_.count(exact) || DirectoryExists(exact) : DirectoryExists(exact);
    // With BBS and BBS\MYLIST held, "BBS.\MYLIST." resolves to "BBS\MYLIST" for reading but to
    // "BBS\MYLIST." for creating or deleting. An exact match wins over the shortened name.
    if (!there && bare && (!last || use == NameUse::kOpeningToRead)) {
      std::string without = exact.substr(0, exact.size() - component.size()) + *bare;
      if (last ? files_.count(without) != 0 : DirectoryExists(without)) exact = std::move(without);
    }
    *key = std::move(exact);
    begin = end + 1;
  }
  return kNoError;
}

void FakePlatform::AddDirectory(std::string_view name) {
  std::string key = StoredKey(name);
  // Adds missing parents upwards and stops at the first directory already held, which relies on
  // every held directory having its own parents held.
  while (!key.empty() && !directories_.count(key)) {
    directories_.insert(key);
    key = ParentOf(key);
  }
}

void FakePlatform::AddFile(std::string_view name, std::string_view bytes) {
  std::string key = StoredKey(name);
  AddDirectory(ParentOf(key));
  files_[key] = StoredFile{std::string(name), std::string(bytes)};
}

void FakePlatform::RemoveFile(std::string_view name) {
  files_.erase(StoredKey(name));
}

void FakePlatform::SetEnvironment(std::string_view name, std::string_view value) {
  environment_[std::string(name)] = std::string(value);
}

// Keys must be added in order of time, since only the front of the queue is examined: a key due at
// 5000 added before one due at 2000 holds the latter back.
void FakePlatform::TypeKey(uint64_t atMs, uint8_t code, bool extended) {
  keys_.push_back(TypedKey{atMs, Key{extended, code}});
}

// Add signals in order of time: both the sleep and the pending test take the first match in the
// list. A signal is never removed, so it stays pending once due.
void FakePlatform::SendSignal(uint64_t atMs, int signal) {
  signals_.push_back({atMs, signal});
}

// Faults are stored under the plain key, without the empty-extension search, so name the file as
// it is held. This fault applies to opening for reading and to creating.
void FakePlatform::FailOpen(std::string_view name, DosError error) {
  openFaults_[StoredKey(name)] = error;
}
void FakePlatform::FailReadAt(std::string_view name, uint64_t offset, DosError error) {
  readFaults_[StoredKey(name)] = {offset, error};
}
void FakePlatform::FailWriteBeyond(std::string_view name, size_t limit, DosError error) {
  writeFaults_[StoredKey(name)] = {limit, error};
}
void FakePlatform::FailClose(std::string_view name, DosError error) {
  closeFaults_[StoredKey(name)] = error;
}
void FakePlatform::FailDelete(std::string_view name, DosError error) {
  deleteFaults_[StoredKey(name)] = error;
}

bool FakePlatform::FileExists(std::string_view name) const {
  return files_.count(StoredKey(name)) != 0;
}

std::string FakePlatform::FileBytes(std::string_view name) const {
  auto it = files_.find(StoredKey(name));
  return it == files_.end() ? std::string() : it->second.bytes;
}

std::vector<std::string> FakePlatform::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [key, file] : files_) names.push_back(file.name);
  // The map is ordered by upper-case key, which can differ from the order of the names as created.
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<std::string> FakePlatform::GetEnvironment(std::string_view name) {
  auto it = environment_.find(std::string(name));
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

DosError FakePlatform::Fault(const std::map<std::string, DosError>& faults,
                             const std::string& key) const {
  auto it = faults.find(key);
  return it == faults.end() ? kNoError : it->second;
}

bool FakePlatform::DirectoryExists(const std::string& key) const {
  return directories_.count(key) != 0;
}

DosError FakePlatform::OpenRead(std::string_view name, FileId* file) {
  std::string key;
  const DosError error = Find(name, NameUse::kOpeningToRead, &key);
  trace_.push_back("open " + key);
  if (error) return AsOpenToReadError(error);
  // The fault comes before the presence tests, so it strikes even a file that does not exist.
  if (DosError e = Fault(openFaults_, key)) return e;
  if (DirectoryExists(key)) return kAccessDenied;
  if (!files_.count(key)) return DirectoryExists(ParentOf(key)) ? kFileNotFound : kPathNotFound;
  *file = nextId_++;
  open_[*file] = OpenFile{key, false};
  return kNoError;
}

DosError FakePlatform::ReadAt(FileId file, uint64_t offset, void* buffer, size_t length,
                              size_t* got) {
  *got = 0;
  auto it = open_.find(file);
  if (it == open_.end() || it->second.writing) return kAccessDenied;
  trace_.push_back("read " + it->second.key + " " + std::to_string(offset));
  // Charged before the fault test, so a failing read takes its time as well.
  now_ += readDelay_;
  auto fault = readFaults_.find(it->second.key);
  // A read that merely reaches past the offset fails whole, with nothing got. With a fault at 100,
  // 20 bytes from 80 succeed and 20 bytes from 90 fail.
  if (fault != readFaults_.end() && offset + length > fault->second.first) {
    return fault->second.second;
  }
  auto stored = files_.find(it->second.key);
  if (stored == files_.end()) return kNoError;  // removed while open: reads as empty
  const std::string& bytes = stored->second.bytes;
  if (offset >= bytes.size()) return kNoError;
  // The test above keeps the subtraction from wrapping. Asking for 20 bytes at 90 of a 100-byte
  // file gets 10.
  size_t n = std::min<uint64_t>(length, bytes.size() - offset);
  std::memcpy(buffer, bytes.data() + offset, n);
  *got = n;
  return kNoError;
}

DosError FakePlatform::CreateReplacing(std::string_view name, FileId* file) {
  std::string key;
  if (DosError error = Find(name, NameUse::kChanging, &key)) return error;
  if (DosError e = Fault(openFaults_, key)) return e;
  if (!DirectoryExists(ParentOf(key))) return kPathNotFound;
  if (DirectoryExists(key)) return kAccessDenied;
  // Empties an existing file at once. The checks come first, so a refused creation leaves the old
  // contents alone.
  files_[key] = StoredFile{std::string(name), std::string()};
  *file = nextId_++;
  open_[*file] = OpenFile{key, true};
  log_.push_back("create " + std::string(name));
  return kNoError;
}

DosError FakePlatform::Write(FileId file, std::string_view bytes) {
  auto it = open_.find(file);
  if (it == open_.end() || !it->second.writing) return kAccessDenied;
  std::string& stored = files_[it->second.key].bytes;
  auto fault = writeFaults_.find(it->second.key);
  if (fault != writeFaults_.end() && stored.size() + bytes.size() > fault->second.first) {
    // What still fits is stored before the error, as on a full disk: with a limit of 1000 and 990
    // bytes held, a write of 20 keeps 10. Reaching the limit exactly is no error.
    size_t room = fault->second.first > stored.size() ? fault->second.first - stored.size() : 0;
    stored.append(bytes.substr(0, room));
    return fault->second.second;
  }
  stored.append(bytes);
  return kNoError;
}

// Needs no memory, as a real close does not: a run that ends for want of
// memory still closes its files.
DosError FakePlatform::Close(FileId file) {
  auto it = open_.find(file);
  if (it == open_.end()) return kNoError;
  // Looked up before the erase, which destroys the key. The file counts as closed even when the
  // fault is returned.
  const DosError fault = Fault(closeFaults_, it->second.key);
  open_.erase(it);
  return fault;
}

// Skips the close faults, so nothing is reported.
void FakePlatform::CloseAllFiles() {
  open_.clear();
}

DosError FakePlatform::Delete(std::string_view name) {
  std::string key;
  const DosError error = Find(name, NameUse::kChanging, &key);
  // Logged before any check, so refused deletions appear too, whereas only successful creations
  // are logged.
  log_.push_back("delete " + std::string(name));
  if (error) return error;
  if (DosError e = Fault(deleteFaults_, key)) return e;
  if (DirectoryExists(key)) return kAccessDenied;
  if (!files_.erase(key)) return DirectoryExists(ParentOf(key)) ? kFileNotFound : kPathNotFound;
  return kNoError;
}

NameLocation FakePlatform::Locate(std::string_view name) {
  NameLocation location;
  location.path = StoredKey(name);
  if (location.path.size() < 2 || location.path[1] != ':') return location;
  const char drive = location.path[0];
  if (auto mapped = GetEnvironment(std::string("KORVIDEN_DRIVE_") + drive)) {
    std::string rest = location.path.substr(2);
    // Avoids a doubled separator: with the drive mapped to "dos", "C:\BBS\X.DAT" becomes
    // "dos/BBS/X.DAT".
    if (!rest.empty() && rest.front() == '\\') rest.erase(0, 1);
    std::replace(rest.begin(), rest.end(), '\\', '/');
    location.path = *mapped + "/" + rest;
    return location;
  }
  const std::string prefix = location.path.substr(0, 2);
  auto onDrive = [&prefix](const std::string& key) { return key.starts_with(prefix); };
  const bool used = std::any_of(files_.begin(), files_.end(),
                                [&](const auto& entry) { return onDrive(entry.first); }) ||
                    std::any_of(directories_.begin(), directories_.end(), onDrive);
  if (!used) location.unmappedDrive = drive;
  return location;
}

std::string FakePlatform::DescribeError(DosError error) {
  return error.cause() == 0 ? "" : "system error " + std::to_string(error.cause());
}

uint64_t FakePlatform::MonotonicMs() {
  now_ += clockStep_;
  // Runs after the step and before the time is returned, so a hook that advances the clock changes
  // this very answer. A hook that calls MonotonicMs itself would recurse.
  if (clockHook_) clockHook_(*this);
  return now_;
}

void FakePlatform::SleepUntil(uint64_t deadline) {
  // A signal due before the deadline cuts the sleep short, as on a real system.
  for (const auto& [at, signal] : signals_) {
    // From 1000 towards 11000, a signal at 3000 stops the clock at 3000. One already due does not
    // shorten the sleep.
    if (at > now_ && at < deadline) {
      now_ = at;
      return;
    }
  }
  if (deadline > now_) now_ = deadline;
}

bool FakePlatform::KeyWaiting() {
  return !keys_.empty() && keys_.front().at <= now_;
}

std::optional<Key> FakePlatform::TakeKey() {
  if (!KeyWaiting()) return std::nullopt;
  Key key = keys_.front().key;
  keys_.erase(keys_.begin());
  return key;
}

// Discards only keys already due; those typed later still arrive.
void FakePlatform::FlushKeyboard() {
  while (KeyWaiting()) keys_.erase(keys_.begin());
}

void FakePlatform::WriteStdout(std::string_view bytes) {
  stdout_.append(bytes);
  stdoutTimes_.push_back({now_, std::string(bytes)});
  trace_.push_back("stdout " + std::string(bytes));
}

void FakePlatform::PresentScreen(const ScreenImage& image) {
  // Without a terminal the image is neither kept nor counted.
  if (!hasTerminal_) return;
  shown_ = image;
  ++presentCount_;
  trace_.push_back("frame");
  if (keepFrames_) frames_.push_back({now_, image});
}

int FakePlatform::PendingSignal() {
  for (const auto& [at, signal] : signals_) {
    if (at <= now_) return signal;
  }
  return 0;
}

// Never fails, as a real restore needs no memory; the trace may lack it
// when memory is gone.
void FakePlatform::RestoreTerminal() {
  // Counted before the trace is touched, so the count holds even when the trace entry is lost.
  ++restoreCount_;
  try {
    trace_.push_back("restore");
  } catch (const std::bad_alloc&) {
  }
}

// The signal stays pending, as it would for a process that really dies: an
// ending that catches whatever is thrown still sees it.
void FakePlatform::DieBySignal(int signal) {
  throw FakeSignalDeath{signal};
}

}  // namespace korviden
