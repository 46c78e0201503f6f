#include "platform/name_lookup.h"

#include <algorithm>

#include "platform/ascii.h"
#include "platform/file_errors.h"
#include "platform/platform.h"

namespace korviden {

NameLookup::NameLookup(HostCalls& calls)
    : calls_(calls), drives_([&calls](char drive) { return calls.DriveDirectory(drive); }) {}

std::string NameLookup::PathOf(const HostName& file) const {
  return calls_.Join(file.directory, file.name);
}

DosError NameLookup::Start(const DosNameParts& parts, std::string* start,
                           std::vector<std::string>* rest) {
  size_t used = 0;
  if (DosError error = calls_.StartPath(parts, start, &used)) return error;
  rest->clear();
  for (size_t i = used; i < parts.components.size(); ++i) {
    std::string spelled;
    if (DosError error = calls_.Spell(parts.components[i], &spelled)) return error;
    rest->push_back(std::move(spelled));
  }
  return kNoError;
}

DosError NameLookup::Resolve(std::string_view dosName, HostName* file) {
  DosNameParts parts;
  if (DosError error = SplitDosName(dosName, drives_, &parts)) return error;
  std::string directory;
  std::vector<std::string> components;
  if (DosError error = Start(parts, &directory, &components)) return error;
  if (components.empty()) {
    *file = HostName{directory, ""};
    return kNoError;
  }
  for (size_t i = 0; i + 1 < components.size(); ++i) {
    std::string found;
    if (DosError error = FindDirectory(directory, components[i], &found)) return error;
    directory = std::move(found);
  }
  *file = HostName{directory, components.back()};
  return kNoError;
}

NameLocation NameLookup::Locate(std::string_view dosName) {
  NameLocation location;
  DosNameParts parts;
  std::string directory;
  std::vector<std::string> components;
  if (SplitDosName(dosName, drives_, &parts) || Start(parts, &directory, &components)) {
    // A NUL in the name, a drive without a directory, a component the
    // system cannot take: the name stays as given.
    const char drive = DriveLetterOf(dosName);
    if (drive != 0 && dosName.find('\0') == std::string_view::npos) {
      const std::optional<std::string> mapped = drives_ ? drives_(drive) : std::nullopt;
      if (!mapped || mapped->empty()) location.unmappedDrive = drive;
    }
    location.path = std::string(dosName);
    return location;
  }
  size_t i = 0;
  for (; i + 1 < components.size(); ++i) {
    std::string found;
    if (FindDirectory(directory, components[i], &found)) break;
    directory = std::move(found);
  }
  for (; i + 1 < components.size(); ++i) directory = calls_.Join(directory, components[i]);
  const std::string last = components.empty() ? std::string() : components.back();
  location.path = calls_.Shown(calls_.Join(directory, last));
  location.directory = calls_.Shown(directory);
  return location;
}

DosError NameLookup::FindDirectory(const std::string& parent, const std::string& component,
                                   std::string* found) {
  const DosError error = FindDirectorySpelling(parent, component, found);
  if (error != kPathNotFound) return error;
  const std::optional<std::string> bare = WithoutEmptyExtension(component);
  return bare ? FindDirectorySpelling(parent, *bare, found) : error;
}

DosError NameLookup::FindDirectorySpelling(const std::string& parent, const std::string& component,
                                           std::string* found) {
  const std::string exact = calls_.Join(parent, component);
  EntryKind kind = EntryKind::kMissing;
  // A component that is there but no directory may still have a case
  // variant that is one; a failure to look is about the parent itself.
  if (DosError error = calls_.LookAt(exact, &kind)) return error;
  if (kind == EntryKind::kDirectory) {
    *found = exact;
    return kNoError;
  }
  std::vector<std::string> variants;
  if (DosError unread = CaseVariants(HostName{parent, component}, &variants)) return unread;
  for (const std::string& variant : variants) {
    const std::string path = calls_.Join(parent, variant);
    if (!calls_.LookAt(path, &kind) && kind == EntryKind::kDirectory) {
      *found = path;
      return kNoError;
    }
  }
  return DosError(kPathNotFound.number(), calls_.MissingDirectoryCause());
}

DosError NameLookup::NotFoundIn(const std::string& directory, int cause) {
  EntryKind kind = EntryKind::kMissing;
  const bool there = !calls_.LookAt(directory, &kind) && kind == EntryKind::kDirectory;
  return DosError((there ? kFileNotFound : kPathNotFound).number(), cause);
}

// The name as given, else the first of its case variants that opens; the
// cause of a missing one is that of the name as given.
SpellingOutcome NameLookup::OpenFirstSpelling(const HostName& file, SystemFile* opened) {
  const SpellingOutcome given = calls_.OpenToRead(PathOf(file), opened);
  if (!given.missing()) return given;
  std::vector<std::string> variants;
  if (DosError unread = CaseVariants(file, &variants)) return AsOpenToReadError(unread);
  for (const std::string& variant : variants) {
    const SpellingOutcome outcome = calls_.OpenToRead(calls_.Join(file.directory, variant), opened);
    if (!outcome.missing()) return outcome;
    NoteMissing(file.directory, variant);
  }
  return given;
}

DosError NameLookup::OpenExisting(const HostName& file, SystemFile* opened) {
  SpellingOutcome outcome = OpenFirstSpelling(file, opened);
  if (outcome.missing()) {
    // "MYLIST." is the file MYLIST, unless a file of the exact name is there.
    if (const std::optional<std::string> bare = WithoutEmptyExtension(file.name)) {
      outcome = OpenFirstSpelling(HostName{file.directory, *bare}, opened);
    }
  }
  return outcome.missing() ? NotFoundIn(file.directory, outcome.missingCause()) : outcome.error();
}

DosError NameLookup::CaseVariants(const HostName& file, std::vector<std::string>* variants,
                                  Look look) {
  variants->clear();
  if (calls_.FindsAnyCase() || file.name.empty() || file.name == "..") return kNoError;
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

bool NameLookup::MayHold(const HostName& file) {
  if (calls_.FindsAnyCase()) return true;
  DirectoryIndex* index = KnownIndex(file.directory);
  return index == nullptr || index->namesByUpper.count(AsciiUpper(file.name)) != 0;
}

void NameLookup::NoteCreated(const HostName& file) {
  DirectoryIndex* index = KnownIndex(file.directory);
  if (index == nullptr) return;
  std::vector<std::string>& names = index->namesByUpper[AsciiUpper(file.name)];
  if (std::find(names.begin(), names.end(), file.name) == names.end()) {
    names.push_back(file.name);
  }
  index->changedByUs = true;
}

void NameLookup::NoteDeleted(const std::string& directory, const std::string& name) {
  DirectoryIndex* index = KnownIndex(directory);
  if (index == nullptr) return;
  Forget(index, name);
  index->changedByUs = true;
}

void NameLookup::NoteMissing(const std::string& directory, const std::string& name) {
  if (DirectoryIndex* index = KnownIndex(directory)) Forget(index, name);
}

void NameLookup::Forget(DirectoryIndex* index, const std::string& name) {
  auto it = index->namesByUpper.find(AsciiUpper(name));
  if (it == index->namesByUpper.end()) return;
  std::vector<std::string>& names = it->second;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
  if (names.empty()) index->namesByUpper.erase(it);
}

// The index of a directory as it is now. The stamp is taken before the
// directory is read, so that a change made while it is read shows up as a
// newer stamp at the next look. A newer stamp after changes of our own is
// taken to be theirs: the platform's own changes never cost a read, at the
// price that another program's change made between one of ours and the next
// look goes unseen until the directory changes again.
DosError NameLookup::FreshIndex(const std::string& directory, DirectoryIndex** found) {
  ++directoryLooks_;
  *found = nullptr;
  DirectoryStamp stamp;
  EntryKind kind = EntryKind::kMissing;
  // A directory that is not there has no variants: the caller's own look
  // at the name tells it is missing.
  if (DosError error = calls_.Stamp(directory, &stamp, &kind)) return error;
  if (kind != EntryKind::kDirectory) return kNoError;
  const DirectoryKey key{stamp.device, stamp.inode};
  keysByPath_[directory] = key;
  auto [it, added] = indexes_.try_emplace(key);
  DirectoryIndex& index = it->second;
  const bool newer = !(index.stamp == stamp);
  index.stamp = stamp;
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
NameLookup::DirectoryIndex* NameLookup::KnownIndex(const std::string& directory) {
  auto key = keysByPath_.find(directory);
  if (key == keysByPath_.end()) return nullptr;
  auto it = indexes_.find(key->second);
  return it == indexes_.end() ? nullptr : &it->second;
}

DosError NameLookup::ReadDirectory(const std::string& directory, DirectoryIndex* index) {
  ++directoryReads_;
  index->namesByUpper.clear();
  std::vector<std::string> names;
  if (DosError unread = calls_.List(directory, &names)) return unread;
  for (std::string& name : names) index->namesByUpper[AsciiUpper(name)].push_back(std::move(name));
  return kNoError;
}

}  // namespace korviden
