#include "fake_platform.h"

#include <algorithm>
#include <cstring>

#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file_errors.h"

namespace korviden {

namespace {

std::string LastComponent(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  return separator == std::string::npos ? path : path.substr(separator + 1);
}

DosError FaultOf(const std::map<std::string, DosError>& faults, const std::string& key) {
  auto it = faults.find(key);
  return it == faults.end() ? kNoError : it->second;
}

}  // namespace

// --- The tree under the name lookup --------------------------------------------

struct InMemoryFiles::Handle {
  InMemoryFiles* files;
  std::string path;
  std::string faultKey;  ///< taken at the open, so that a close needs no memory

  static Handle* Of(SystemFile file) { return reinterpret_cast<Handle*>(file); }

  static DosError ReadSome(SystemFile file, uint64_t offset, char* into, size_t length,
                           size_t* got) {
    const Handle& handle = *Of(file);
    *got = 0;
    auto fault = handle.files->readFaults_.find(handle.faultKey);
    if (fault != handle.files->readFaults_.end() && offset + length > fault->second.first) {
      return fault->second.second;
    }
    auto stored = handle.files->stored_.find(handle.path);
    if (stored == handle.files->stored_.end()) return kNoError;  // removed while open: empty
    const std::string& bytes = stored->second;
    if (offset >= bytes.size()) return kNoError;
    *got = std::min<uint64_t>(length, bytes.size() - offset);
    std::memcpy(into, bytes.data() + offset, *got);
    return kNoError;
  }

  static DosError WriteAll(SystemFile file, std::string_view bytes) {
    const Handle& handle = *Of(file);
    std::string& stored = handle.files->stored_[handle.path];
    auto fault = handle.files->writeFaults_.find(handle.faultKey);
    if (fault != handle.files->writeFaults_.end() &&
        stored.size() + bytes.size() > fault->second.first) {
      const size_t limit = fault->second.first;
      stored.append(bytes.substr(0, limit > stored.size() ? limit - stored.size() : 0));
      return fault->second.second;
    }
    stored.append(bytes);
    return kNoError;
  }

  static DosError Close(SystemFile file, FileAction) {
    Handle* handle = Of(file);
    const DosError fault = FaultOf(handle->files->closeFaults_, handle->faultKey);
    delete handle;
    return fault;
  }
};

const FileCalls InMemoryFiles::kCalls{Handle::ReadSome, Handle::WriteAll, Handle::Close};

InMemoryFiles::InMemoryFiles() {
  // The current directory, and the root.
  directories_[""] = nextIdentity_++;
  directories_["\\"] = nextIdentity_++;
  // Room for the trace, so that giving the terminal back needs no memory.
  trace_.reserve(4096);
}

std::string InMemoryFiles::ParentOf(const std::string& path) {
  const size_t separator = path.find_last_of("\\/");
  if (separator == std::string::npos) return "";
  return path.substr(0, std::max<size_t>(separator, 1));
}

void InMemoryFiles::PutDirectory(const std::string& path) {
  for (std::string at = path; !directories_.count(at); at = ParentOf(at)) {
    directories_[at] = nextIdentity_++;
    Changed(at);
  }
}

void InMemoryFiles::PutFile(const std::string& path, std::string_view bytes) {
  PutDirectory(ParentOf(path));
  stored_[path] = std::string(bytes);
  Changed(path);
}

void InMemoryFiles::Erase(const std::string& path) {
  if (stored_.erase(path)) Changed(path);
}

DosError InMemoryFiles::StartPath(const DosNameParts& parts, std::string* path, size_t* used) {
  *used = 0;
  *path = parts.start == "." ? "" : parts.start == "/" ? "\\" : parts.start;
  return kNoError;
}

std::string InMemoryFiles::Join(const std::string& directory, const std::string& name) const {
  if (name.empty()) return directory;
  if (directory.empty()) return name;
  if (directory.back() == '\\' || directory.back() == '/') return directory + name;
  const bool posixWay = directory.front() == '/' && directory.find('\\') == std::string::npos;
  return directory + (posixWay ? "/" : "\\") + name;
}

DosError InMemoryFiles::LookAt(const std::string& path, EntryKind* kind) {
  *kind = directories_.count(path) ? EntryKind::kDirectory
          : stored_.count(path)    ? EntryKind::kOther
                                   : EntryKind::kMissing;
  return kNoError;
}

DosError InMemoryFiles::Stamp(const std::string& directory, DirectoryStamp* stamp,
                              EntryKind* kind) {
  if (DosError error = LookAt(directory, kind)) return error;
  if (*kind != EntryKind::kDirectory) return kNoError;
  *stamp = DirectoryStamp{0, directories_[directory], static_cast<int64_t>(changes_[directory]), 0};
  return kNoError;
}

DosError InMemoryFiles::List(const std::string& directory, std::vector<std::string>* names) {
  names->clear();
  for (const auto& [path, bytes] : stored_) {
    if (ParentOf(path) == directory) names->push_back(LastComponent(path));
  }
  for (const auto& [path, identity] : directories_) {
    if (path != directory && ParentOf(path) == directory) names->push_back(LastComponent(path));
  }
  return kNoError;
}

DosError InMemoryFiles::OpenToRead(const std::string& path, SystemFile* file) {
  trace_.push_back("open " + path);
  const std::string key = AsciiUpper(path);
  if (DosError fault = FaultOf(openFaults_, key)) return fault;
  if (directories_.count(path)) return kAccessDenied;
  if (!stored_.count(path)) return kNoSuchEntry;
  *file = reinterpret_cast<SystemFile>(new Handle{this, path, key});
  return kNoError;
}

DosError InMemoryFiles::OpenOwnToRead(const std::string& path, SystemFile* file) {
  return OpenToRead(path, file);
}

DosError InMemoryFiles::Remove(const std::string& path) {
  if (DosError fault = FaultOf(deleteFaults_, AsciiUpper(path))) return fault;
  if (directories_.count(path)) return kAccessDenied;
  if (!stored_.count(path)) return kNoSuchEntry;
  Erase(path);
  return kNoError;
}

DosError InMemoryFiles::Rename(const std::string& from, const std::string& to) {
  if (DosError fault = FaultOf(putFaults_, AsciiUpper(to))) return fault;
  if (!stored_.count(from)) return kFileNotFound;
  if (directories_.count(to)) return kAccessDenied;
  std::string bytes = std::move(stored_[from]);
  Erase(from);
  PutFile(to, bytes);
  return kNoError;
}

DosError InMemoryFiles::CreateNew(const std::string& path, SystemFile* file) {
  const std::string key = AsciiUpper(path);
  if (DosError fault = FaultOf(openFaults_, key)) return fault;
  if (!directories_.count(ParentOf(path))) return kPathNotFound;
  if (directories_.count(path)) return kAccessDenied;
  std::string& bytes = stored_[path];
  bytes.clear();
  Changed(path);
  *file = reinterpret_cast<SystemFile>(new Handle{this, path, key});
  return kNoError;
}

// --- The platform ----------------------------------------------------------------

FakePlatform::FakePlatform()
    : SystemPlatform(
          *this, kCalls, [this](char drive) { return DriveDirectory(drive, /*anyDrive=*/false); },
          /*writeBuffer=*/0) {
  // Room for what a run writes to standard error, so that writing those
  // lines needs no memory, as on a real platform.
  stderr_.reserve(4096);
}

FakePlatform::~FakePlatform() {
  CloseAllFiles();
}

// A drive is the directory of its variable, else the in-memory drive, which
// the program finds only once something was put on it.
std::optional<std::string> FakePlatform::DriveDirectory(char drive, bool anyDrive) const {
  auto mapped = environment_.find(std::string("KORVIDEN_DRIVE_") + drive);
  if (mapped != environment_.end() && !mapped->second.empty()) return mapped->second;
  const std::string own{drive, ':'};
  if (anyDrive || directories_.count(own)) return own;
  return std::nullopt;
}

std::string FakePlatform::SetUpPath(std::string_view name, bool directory) const {
  DosNameParts parts;
  const DriveMap anyDrive = [this](char drive) { return DriveDirectory(drive, true); };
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

std::string FakePlatform::FaultKey(std::string_view name) const {
  return AsciiUpper(SetUpPath(name));
}

void FakePlatform::AddDirectory(std::string_view name) {
  PutDirectory(SetUpPath(name, /*directory=*/true));
}

void FakePlatform::AddFile(std::string_view name, std::string_view bytes) {
  const std::string path = SetUpPath(name);
  const std::string given = Join(ParentOf(path), LastComponent(std::string(name)));
  if (path != given) Erase(path);  // in another case: the name as given replaces it
  PutFile(stored_.count(path) ? path : given, bytes);
}

void FakePlatform::RemoveFile(std::string_view name) {
  Erase(SetUpPath(name));
}

void FakePlatform::SetEnvironment(std::string_view name, std::string_view value) {
  environment_[std::string(name)] = std::string(value);
}

void FakePlatform::TypeKey(uint64_t atMs, uint8_t code, bool extended) {
  keys_.push_back(TypedKey{atMs, Key{extended, code}});
}

void FakePlatform::SendSignal(uint64_t atMs, int signal) {
  signals_.push_back({atMs, signal});
}

void FakePlatform::FailOpen(std::string_view name, DosError error) {
  openFaults_[FaultKey(name)] = error;
}
void FakePlatform::FailReadAt(std::string_view name, uint64_t offset, DosError error) {
  readFaults_[FaultKey(name)] = {offset, error};
}
void FakePlatform::FailWriteBeyond(std::string_view name, size_t limit, DosError error) {
  writeFaults_[FaultKey(name)] = {limit, error};
}
void FakePlatform::FailClose(std::string_view name, DosError error) {
  closeFaults_[FaultKey(name)] = error;
}
void FakePlatform::FailDelete(std::string_view name, DosError error) {
  deleteFaults_[FaultKey(name)] = error;
}
void FakePlatform::FailPutInPlace(std::string_view name, DosError error) {
  putFaults_[FaultKey(name)] = error;
}

bool FakePlatform::FileExists(std::string_view name) const {
  return stored_.count(SetUpPath(name)) != 0;
}

std::string FakePlatform::FileBytes(std::string_view name) const {
  auto it = stored_.find(SetUpPath(name));
  return it == stored_.end() ? std::string() : it->second;
}

std::vector<std::string> FakePlatform::FileNames() const {
  std::vector<std::string> names;
  for (const auto& [path, bytes] : stored_) names.push_back(path);
  return names;
}

size_t FakePlatform::OpenFileCount() const {
  return Files().OpenCount();
}

std::optional<std::string> FakePlatform::GetEnvironment(std::string_view name) {
  auto it = environment_.find(std::string(name));
  if (it == environment_.end()) return std::nullopt;
  return it->second;
}

MemoryFigures FakePlatform::MeasureMemoryNow() {
  MemoryFigures figures;
  figures.available = freeMemory_;
  return figures;
}

DosError FakePlatform::ReadAt(FileId file, uint64_t offset, void* buffer, size_t length,
                              size_t* got) {
  SystemFile opened = 0;
  if (Files().SystemFileOf(file, &opened)) {
    trace_.push_back("read " + Handle::Of(opened)->path + " " + std::to_string(offset));
    now_ += readDelay_;
  }
  return SystemPlatform::ReadAt(file, offset, buffer, length, got);
}

DosError FakePlatform::CreateReplacing(std::string_view name, FileId* file) {
  const DosError error = SystemPlatform::CreateReplacing(name, file);
  if (!error) log_.push_back("create " + std::string(name));
  return error;
}

DosError FakePlatform::CreateTemporary(std::string_view name, FileId* file) {
  const DosError error = SystemPlatform::CreateTemporary(name, file);
  if (!error) log_.push_back("create " + std::string(name));
  return error;
}

DosError FakePlatform::PutInPlace(std::string_view temporary, std::string_view name) {
  log_.push_back("put " + std::string(temporary) + " " + std::string(name));
  return SystemPlatform::PutInPlace(temporary, name);
}

DosError FakePlatform::Delete(std::string_view name) {
  log_.push_back("delete " + std::string(name));
  return SystemPlatform::Delete(name);
}

std::string FakePlatform::DescribeError(DosError error) {
  return error.cause() == 0 ? "" : "system error " + std::to_string(error.cause());
}

uint64_t FakePlatform::MonotonicMs() {
  now_ += clockStep_;
  if (clockHook_) clockHook_(*this);
  return now_;
}

void FakePlatform::SleepUntil(uint64_t deadline) {
  // A signal due before the deadline cuts the sleep short, as on a real system.
  for (const auto& [at, signal] : signals_) {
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

void FakePlatform::FlushKeyboard() {
  while (KeyWaiting()) keys_.erase(keys_.begin());
}

DosError FakePlatform::WriteStdout(std::string_view bytes) {
  if (stdoutFault_) return stdoutFault_;
  stdout_.append(bytes);
  stdoutTimes_.push_back({now_, std::string(bytes)});
  trace_.push_back("stdout " + std::string(bytes));
  return kNoError;
}

void FakePlatform::PresentScreen(const ScreenImage& image) {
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
  ++restoreCount_;
  try {
    trace_.push_back("restore");
  } catch (const std::bad_alloc&) {
  }
}

// The signal stays pending, as it would for a process that really dies: an
// ending that catches whatever is thrown still sees it.
void FakePlatform::EndBySignal(int signal) {
  throw FakeSignalDeath{signal};
}

}  // namespace korviden
