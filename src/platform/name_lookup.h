// DOS names found on a host's file system: written once, for every system.
//
// A name is taken apart the DOS way (dos_path.h). Each directory component
// is then found as given, else among the directory's entries without regard
// to case, else, when it ends in "." (an empty extension, "BBS."), without
// that dot. The last component is opened the same way: the spelling given,
// then its case variants, then the name without an empty extension
// ("MYLIST." is the file MYLIST). A system whose own lookup ignores case
// (Windows) lists no directory.
//
// Finding names by case reads a directory once: an index of its entries by
// their upper-cased names follows the changes reported to it and is read
// again only when the directory's stamp (its identity and the time it last
// changed) shows that somebody else changed it. So a pass over many names
// in one directory stays linear. A directory that cannot be read (opened,
// listed) is a failure with the system's cause, never an empty directory:
// its index is then not kept.
//
// Each system gives only its primitives (HostCalls, platform.h): where a
// name starts, how a component is spelled and joined, a look at one entry,
// a directory's stamp and listing, and opening one host path.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_table.h"

namespace korviden {

class DosError;
class HostCalls;
class SpellingOutcome;
struct NameLocation;

/// What a look at one host path found.
enum class EntryKind { kMissing, kDirectory, kOther };

/// A directory's identity and the time it last changed.
struct DirectoryStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t seconds = 0;
  int64_t nanoseconds = 0;
  friend bool operator==(const DirectoryStamp&, const DirectoryStamp&) = default;
};

/// A DOS name resolved up to its last component.
struct HostName {
  std::string directory;  ///< host path of the directory, every component found
  std::string name;       ///< the last component as the host spells it; empty: the directory
};

class NameLookup {
 public:
  /// Drives map as `calls` says.
  explicit NameLookup(HostCalls& calls);

  /// Finds the directory part of a DOS name. A directory component that is
  /// missing or is not a directory gives kPathNotFound; a directory that
  /// could not be read to find a component's case gives the error of
  /// reading it.
  DosError Resolve(std::string_view dosName, HostName* file);

  /// The host path of a resolved name.
  std::string PathOf(const HostName& file) const;

  /// Where a DOS name lies, for messages: its directories as found, as far
  /// as they are there, the rest as given; or the drive letter when the
  /// name's drive maps to no directory.
  NameLocation Locate(std::string_view dosName);

  /// Opens the file a resolved name stands for: the spelling given, its
  /// case variants, then the name without an empty extension. A name that
  /// is nowhere gives kFileNotFound, or kPathNotFound when its directory
  /// is gone. Errors are an open for reading's.
  DosError OpenExisting(const HostName& file, SystemFile* opened);

  /// How a lookup sees the directory: as it is now (a look at its stamp,
  /// and a read when somebody else changed it), or as the last look saw it
  /// with the changes reported since.
  enum class Look { kFresh, kAsLastLookedAt };

  /// The entries of the file's directory that equal its name but for case,
  /// the spelling given excluded, in name order. A directory that could not
  /// be read gives the error of reading it, and no variants.
  DosError CaseVariants(const HostName& file, std::vector<std::string>* variants,
                        Look look = Look::kFresh);

  /// kFileNotFound when `directory` is there, else kPathNotFound; with `cause`.
  DosError NotFoundIn(const std::string& directory, int cause);

  /// False only when the index of the file's directory, as last looked at,
  /// holds no entry of its name in any spelling; true when one is there or
  /// when no index is kept (a system that finds any case, a directory not
  /// read).
  bool MayHold(const HostName& file);

  /// The platform created `file` under its name.
  void NoteCreated(const HostName& file);
  /// The platform removed the entry `name` of `directory` (exact spelling).
  void NoteDeleted(const std::string& directory, const std::string& name);
  /// An entry the index knew turned out not to exist.
  void NoteMissing(const std::string& directory, const std::string& name);

  /// How many times a directory was read to build an index.
  int DirectoryReads() const { return directoryReads_; }
  /// How many times a directory's stamp was taken to see whether its index
  /// is still good.
  int DirectoryLooks() const { return directoryLooks_; }

 private:
  struct DirectoryIndex {
    DirectoryStamp stamp;
    /// The platform changed the directory since its stamp was taken: a
    /// newer stamp at the next look is taken to be that change.
    bool changedByUs = false;
    std::unordered_map<std::string, std::vector<std::string>> namesByUpper;
  };
  using DirectoryKey = std::pair<uint64_t, uint64_t>;

  DosError FreshIndex(const std::string& directory, DirectoryIndex** index);
  DirectoryIndex* KnownIndex(const std::string& directory);
  DosError ReadDirectory(const std::string& directory, DirectoryIndex* index);
  void Forget(DirectoryIndex* index, const std::string& name);
  DosError FindDirectory(const std::string& parent, const std::string& component,
                         std::string* found);
  DosError FindDirectorySpelling(const std::string& parent, const std::string& component,
                                 std::string* found);
  SpellingOutcome OpenFirstSpelling(const HostName& file, SystemFile* opened);
  /// The start of a split name and its components in the host's spelling.
  DosError Start(const DosNameParts& parts, std::string* start, std::vector<std::string>* rest);

  HostCalls& calls_;
  DriveMap drives_;
  std::map<DirectoryKey, DirectoryIndex> indexes_;
  std::unordered_map<std::string, DirectoryKey> keysByPath_;  ///< as last looked at
  int directoryReads_ = 0;
  int directoryLooks_ = 0;
};

}  // namespace korviden
