// DOS names on a POSIX file system: the primitives of the name lookup
// (name_lookup.h) and the drives of the environment.
//
// Case counts on a POSIX file system, so the lookup finds a name in any
// case through the directory's entries; a directory's stamp is its device,
// inode and modification time. Host files are opened read-only and without
// blocking (a FIFO under a file's name cannot hang the run), and only a
// plain file is kept: directories, FIFOs and sockets cannot be read at a
// position, and a device such as /dev/zero may never end. A new file is a
// file of its own: a link under the name is not followed, and a file with
// other names is not cut short.
#pragma once

#include <string>

#include "platform/dos_path.h"
#include "platform/name_lookup.h"

namespace korviden {

/// Drives mapped by the environment variables KORVIDEN_DRIVE_A to _Z.
DriveMap EnvironmentDrives();

/// `directory` and `name` joined into one host path; an empty name gives
/// the directory itself.
std::string JoinHostPath(const std::string& directory, const std::string& name);

class PosixNameCalls : public NameCalls {
 public:
  DosError StartPath(const DosNameParts& parts, std::string* path, size_t* used) override;
  std::string Join(const std::string& directory, const std::string& name) const override;
  /// Relative paths are made absolute from the current directory.
  std::string Shown(const std::string& path) override;
  DosError LookAt(const std::string& path, EntryKind* kind) override;
  int MissingDirectoryCause() const override { return 0; }
  bool FindsAnyCase() const override { return false; }
  DosError Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) override;
  DosError List(const std::string& directory, std::vector<std::string>* names) override;
  DosError OpenToRead(const std::string& path, SystemFile* file) override;
  DosError OpenOwnToRead(const std::string& path, SystemFile* file) override;
  DosError Remove(const std::string& path) override;
  DosError Rename(const std::string& from, const std::string& to) override;
  DosError CreateNew(const std::string& path, SystemFile* file) override;
};

}  // namespace korviden
