#include "platform/posix/posix_dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "platform/ascii.h"
#include "platform/memory.h"
#include "platform/posix/posix_errors.h"

namespace korviden {

namespace {

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

DosPathResolver::DosPathResolver(DriveMap drives) : drives_(std::move(drives)) {}

DosError DosPathResolver::Resolve(std::string_view dosName, HostName* file) {
  DosNameParts parts;
  if (DosError error = SplitDosName(dosName, drives_, &parts)) return error;
  std::string directory = parts.start;
  if (parts.components.empty()) {
    *file = HostName{directory, ""};
    return kNoError;
  }
  for (size_t i = 0; i + 1 < parts.components.size(); ++i) {
    std::string found;
    if (DosError error = FindDirectory(directory, parts.components[i], &found)) return error;
    directory = std::move(found);
  }
  *file = HostName{directory, parts.components.back()};
  return kNoError;
}

NameLocation DosPathResolver::Locate(std::string_view dosName) {
  NameLocation location;
  DosNameParts parts;
  if (SplitDosName(dosName, drives_, &parts)) {
    // Only a NUL in the name, or a drive without a directory, stops the split.
    const bool hasNul = dosName.find('\0') != std::string_view::npos;
    if (!hasNul) location.unmappedDrive = DriveLetterOf(dosName);
    location.path = std::string(dosName);
    return location;
  }
  std::string directory = parts.start;
  size_t i = 0;
  for (; i + 1 < parts.components.size(); ++i) {
    std::string found;
    if (FindDirectory(directory, parts.components[i], &found)) break;
    directory = std::move(found);
  }
  for (; i < parts.components.size(); ++i) directory = JoinHostPath(directory, parts.components[i]);
  location.path = std::move(directory);
  return location;
}

DosError DosPathResolver::FindDirectory(const std::string& parent, const std::string& component,
                                        std::string* found) {
  const DosError error = FindDirectorySpelling(parent, component, found);
  if (error != kPathNotFound) return error;
  const std::optional<std::string> bare = WithoutEmptyExtension(component);
  return bare ? FindDirectorySpelling(parent, *bare, found) : error;
}

DosError DosPathResolver::FindDirectorySpelling(const std::string& parent,
                                                const std::string& component, std::string* found) {
  struct stat status;
  const std::string exact = JoinHostPath(parent, component);
  int error = ENOTDIR;
  if (stat(exact.c_str(), &status) != 0) {
    error = errno;
  } else if (S_ISDIR(status.st_mode)) {
    *found = exact;
    return kNoError;
  }
  // A component that exists and is no directory may still have a case
  // variant that is one; any other failure is about the parent itself.
  if (error != ENOENT && error != ENOTDIR) {
    return PosixError(error, FileAction::kReading);
  }
  std::vector<std::string> variants;
  if (DosError unread = CaseVariants(HostName{parent, component}, &variants)) return unread;
  for (const std::string& variant : variants) {
    const std::string path = JoinHostPath(parent, variant);
    if (stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode)) {
      *found = path;
      return kNoError;
    }
  }
  return kPathNotFound;
}

DosError DosPathResolver::CaseVariants(const HostName& file, std::vector<std::string>* variants,
                                       Look look) {
  variants->clear();
  if (file.name.empty() || file.name == "..") return kNoError;
  DirectoryIndex* index = look == Look::kAsLastLookedAt ? KnownIndex(file.directory) : nullptr;
  if (index == nullptr) {
    if (DosError unread = FreshIndex(file.directory, &index)) return unread;
    if (index == nullptr) return kNoError;
  }
  auto it = index->namesByUpper.find(AsciiUpper(file.name));
  if (it == index->namesByUpper.end()) return kNoError;
  for (const std::string& name : it->second) {
    if (name != file.name) variants->push_back(name);
  }
  std::sort(variants->begin(), variants->end());
  return kNoError;
}

void DosPathResolver::NoteCreated(const HostName& file) {
  DirectoryIndex* index = KnownIndex(file.directory);
  if (index == nullptr) return;
  std::vector<std::string>& names = index->namesByUpper[AsciiUpper(file.name)];
  if (std::find(names.begin(), names.end(), file.name) == names.end()) {
    names.push_back(file.name);
  }
  index->changedByUs = true;
}

void DosPathResolver::NoteDeleted(const std::string& directory, const std::string& name) {
  DirectoryIndex* index = KnownIndex(directory);
  if (index == nullptr) return;
  Forget(index, name);
  index->changedByUs = true;
}

void DosPathResolver::NoteMissing(const std::string& directory, const std::string& name) {
  if (DirectoryIndex* index = KnownIndex(directory)) Forget(index, name);
}

void DosPathResolver::Forget(DirectoryIndex* index, const std::string& name) {
  auto it = index->namesByUpper.find(AsciiUpper(name));
  if (it == index->namesByUpper.end()) return;
  std::vector<std::string>& names = it->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) index->namesByUpper.erase(it);
}

// The index of a directory as it is now. The time is taken before the
// directory is read, so that a change made while it is read shows up as a
// newer time at the next look. A newer time after changes of our own is
// taken to be theirs: the platform's own changes never cost a read, at the
// price that another program's change made between one of ours and the next
// look goes unseen until the directory changes again.
DosError DosPathResolver::FreshIndex(const std::string& directory, DirectoryIndex** found) {
  struct stat status;
  ++directoryLooks_;
  *found = nullptr;
  if (stat(directory.c_str(), &status) != 0) {
    // A directory that is not there has no variants: the caller's own look
    // at the name tells it is missing.
    return errno == ENOENT || errno == ENOTDIR ? kNoError : PosixError(errno, FileAction::kReading);
  }
  if (!S_ISDIR(status.st_mode)) return kNoError;
  const DirectoryKey key{status.st_dev, status.st_ino};
  keysByPath_[directory] = key;
  auto [it, added] = indexes_.try_emplace(key);
  DirectoryIndex& index = it->second;
  const bool newer = !SameTime(index.modified, status.st_mtim);
  index.modified = status.st_mtim;
  if (added || (newer && !index.changedByUs)) {
    if (DosError unread = ReadDirectory(directory, &index)) {
      // Not kept: the next look reads the directory again.
      keysByPath_.erase(directory);
      indexes_.erase(it);
      return unread;
    }
  }
  index.changedByUs = false;
  *found = &index;
  return kNoError;
}

// The index of a directory as last looked at, if one was built; used after
// the platform's own changes, which must not cost a look.
DosPathResolver::DirectoryIndex* DosPathResolver::KnownIndex(const std::string& directory) {
  auto key = keysByPath_.find(directory);
  if (key == keysByPath_.end()) return nullptr;
  auto it = indexes_.find(key->second);
  return it == indexes_.end() ? nullptr : &it->second;
}

// A failing readdir returns what the end of the directory returns; only
// errno tells them apart (EOVERFLOW, EIO, ...).
DosError DosPathResolver::ReadDirectory(const std::string& directory, DirectoryIndex* index) {
  ++directoryReads_;
  index->namesByUpper.clear();
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr && errno == ENOMEM) AllocationFailed();
  if (stream == nullptr && (errno == ENOENT || errno == ENOTDIR)) return kNoError;  // just gone
  if (stream == nullptr) return PosixError(errno, FileAction::kReading);
  int failure = 0;
  while (true) {
    errno = 0;
    const dirent* entry = readdir(stream);
    if (entry == nullptr) {
      failure = errno;
      break;
    }
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    index->namesByUpper[AsciiUpper(name)].push_back(name);
  }
  closedir(stream);
  if (failure == ENOMEM) AllocationFailed();
  if (failure != 0) {
    index->namesByUpper.clear();
    return PosixError(failure, FileAction::kReading);
  }
  return kNoError;
}

}  // namespace korviden
