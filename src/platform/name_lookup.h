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
// Each system gives only its primitives (NameCalls): where a name starts,
// how a component is spelled and joined, a look at one entry, a directory's
// stamp and listing, and opening, removing and creating one host path.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos_path.h"
#include "platform/file_table.h"
#include "platform/platform.h"

namespace korviden {

/// Not a DOS number, and never returned by the platform: nothing of this
/// spelling is there. A primitive gives it with the system's cause, and the
/// lookup goes on to the next spelling.
inline constexpr DosError kNoSuchEntry{-2};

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

/// What a system gives the lookup. Host paths are the system's own bytes
/// (on Windows UTF-8, made wide at each call).
class NameCalls {
 public:
  virtual ~NameCalls() = default;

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

  /// Opens an existing plain file for reading (errors as an open for
  /// reading reports them); kNoSuchEntry when nothing of this spelling is there.
  virtual DosError OpenToRead(const std::string& path, SystemFile* file) = 0;
  /// Opens what is under exactly this spelling for reading, never through
  /// a link (a link is kAccessDenied), to be read once and closed; kNoSuchEntry
  /// when nothing of this spelling is there. What is no plain file may open,
  /// and then gives no plain file's bytes.
  virtual DosError OpenOwnToRead(const std::string& path, SystemFile* file) = 0;
  /// Removes the file `path` (never a directory); kNoSuchEntry when nothing is there.
  virtual DosError Remove(const std::string& path) = 0;
  /// Renames the file `from` to `to` in one step, replacing a file of
  /// exactly that spelling at once (a link of the name too, never what it
  /// points to); errors as a write reports them.
  virtual DosError Rename(const std::string& from, const std::string& to) = 0;
  /// Makes a new, empty file under exactly this spelling, in place of a
  /// file of that spelling, never writing through a link or into another
  /// file's bytes.
  virtual DosError CreateNew(const std::string& path, SystemFile* file) = 0;
};

/// A DOS name resolved up to its last component.
struct HostName {
  std::string directory;  ///< host path of the directory, every component found
  std::string name;       ///< the last component as the host spells it; empty: the directory
};

class NameLookup {
 public:
  NameLookup(NameCalls& calls, DriveMap drives);

  /// Finds the directory part of a DOS name. A directory component that is
  /// missing or is not a directory gives kPathNotFound; a directory that
  /// could not be read to find a component's case gives the error of
  /// reading it.
  DosError Resolve(std::string_view dosName, HostName* file);

  /// The host path of a resolved name.
  std::string PathOf(const HostName& file) const { return calls_.Join(file.directory, file.name); }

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
  DosError OpenFirstSpelling(const HostName& file, SystemFile* opened, int* cause);
  /// The start of a split name and its components in the host's spelling.
  DosError Start(const DosNameParts& parts, std::string* start, std::vector<std::string>* rest);

  NameCalls& calls_;
  DriveMap drives_;
  std::map<DirectoryKey, DirectoryIndex> indexes_;
  std::unordered_map<std::string, DirectoryKey> keysByPath_;  ///< as last looked at
  int directoryReads_ = 0;
  int directoryLooks_ = 0;
};

}  // namespace korviden
