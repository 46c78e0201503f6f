// DOS file names on a POSIX file system.
//
// Each component of a name (dos_path.h) is found without regard to case:
// the spelling given first, by one system call, then among the directory's
// entries through an index of upper-cased names. A directory component
// ending in "." that is not found so is then looked for without the dot, as
// DOS reads "BBS." as "BBS", a name with an empty extension (the platform
// does the same for the last component of a file it opens). A directory is read once;
// the index then follows the changes reported to it and is read again only
// when the directory's modification time shows that somebody else changed
// it. So a pass over many names in one directory stays linear. A directory
// that cannot be read (opened, listed) is a failure with the system's
// cause, never an empty directory: its index is then not kept.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/dos_path.h"
#include "platform/platform.h"

namespace korviden {

class DosPathResolver {
 public:
  explicit DosPathResolver(DriveMap drives);

  /// Finds the directory part of a DOS name. A directory component that is
  /// missing or is not a directory gives kPathNotFound; a directory that
  /// could not be read to find a component's case gives the error of
  /// reading it (PosixError, FileAction::kReading).
  DosError Resolve(std::string_view dosName, HostName* file);

  /// The host path a DOS name stands for, for messages: its directories as
  /// found on disk, as far as they are there, the rest as given; or the
  /// drive letter when the name's drive maps to no directory.
  NameLocation Locate(std::string_view dosName);

  /// How a lookup sees the directory: as it is now (a look at its time, and
  /// a read when somebody else changed it), or as the last look saw it with
  /// the changes reported since.
  enum class Look { kFresh, kAsLastLookedAt };

  /// The entries of the file's directory that equal its name but for case,
  /// the spelling given excluded, in name order, in `variants`. A directory
  /// that could not be read gives the error of reading it, and no variants.
  DosError CaseVariants(const HostName& file, std::vector<std::string>* variants,
                        Look look = Look::kFresh);

  /// The platform created `file` under the name as given.
  void NoteCreated(const HostName& file);
  /// The platform deleted the entry `name` of `directory` (exact spelling).
  void NoteDeleted(const std::string& directory, const std::string& name);
  /// An entry the index knew turned out not to exist.
  void NoteMissing(const std::string& directory, const std::string& name);

  /// How many times a directory was read to build an index.
  int DirectoryReads() const { return directoryReads_; }
  /// How many times a directory's time was taken to see whether its index
  /// is still good.
  int DirectoryLooks() const { return directoryLooks_; }

 private:
  struct DirectoryIndex {
    timespec modified{};
    /// The platform changed the directory since its time was taken: a newer
    /// time at the next look is taken to be that change.
    bool changedByUs = false;
    std::unordered_map<std::string, std::vector<std::string>> namesByUpper;
  };
  using DirectoryKey = std::pair<dev_t, ino_t>;

  DosError FreshIndex(const std::string& directory, DirectoryIndex** index);
  DirectoryIndex* KnownIndex(const std::string& directory);
  DosError ReadDirectory(const std::string& directory, DirectoryIndex* index);
  void Forget(DirectoryIndex* index, const std::string& name);
  DosError FindDirectory(const std::string& parent, const std::string& component,
                         std::string* found);
  DosError FindDirectorySpelling(const std::string& parent, const std::string& component,
                                 std::string* found);

  DriveMap drives_;
  std::map<DirectoryKey, DirectoryIndex> indexes_;
  std::unordered_map<std::string, DirectoryKey> keysByPath_;  ///< as last looked at
  int directoryReads_ = 0;
  int directoryLooks_ = 0;
};

}  // namespace korviden
