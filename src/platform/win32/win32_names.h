// DOS names on Windows: the primitives of the name lookup (name_lookup.h)
// and the drives.
//
// Host paths are full paths in UTF-8 ("C:\BBS\MAKEWILD.DAT"); each call
// makes one an extended-length path ("\\?\C:\BBS\MAKEWILD.DAT"), which the
// system takes as it stands: "CON", "AUX", "NUL" or "COM1" in it is a file
// name like any other, never a device, and no component is trimmed (so
// "BBS." keeps its dot, and the lookup drops it). A component holding ":"
// (which would name a stream inside a file) is refused. "\A" starts at the
// root of the current drive; anything else without a drive starts at the
// current directory. Case needs no help: Windows finds names without
// regard to it, so no directory is listed. Host files are opened sharing
// reading, writing and deletion with every other program, and only when
// they are disk files; a file is created only as a new file, after any old
// file of its name is deleted, and never through a link.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/name_lookup.h"

namespace korviden {

/// KORVIDEN_DRIVE_X when it is set (as UTF-8), else the real drive "X:\"
/// when it is there.
DriveMap Win32Drives();

/// A host path as the system's calls take it: wide, in the extended form.
std::wstring SystemPathOf(const std::string& path);

class Win32NameCalls : public NameCalls {
 public:
  DosError StartPath(const DosNameParts& parts, std::string* path, size_t* used) override;
  DosError Spell(std::string_view component, std::string* spelled) override;
  std::string Join(const std::string& directory, const std::string& name) const override;
  std::string Shown(const std::string& path) override;
  DosError LookAt(const std::string& path, EntryKind* kind) override;
  int MissingDirectoryCause() const override;
  bool FindsAnyCase() const override { return true; }
  DosError Stamp(const std::string& directory, DirectoryStamp* stamp, EntryKind* kind) override;
  DosError List(const std::string& directory, std::vector<std::string>* names) override;
  DosError OpenToRead(const std::string& path, SystemFile* file) override;
  DosError OpenOwnToRead(const std::string& path, SystemFile* file) override;
  DosError Remove(const std::string& path) override;
  /// MoveFileEx replacing the file of the name (a case variant of it is
  /// the same file, whose spelling the system may keep: wine does).
  DosError Rename(const std::string& from, const std::string& to) override;
  DosError CreateNew(const std::string& path, SystemFile* file) override;
};

/// An extended-length path in the usual form: "\\?\C:\A" as "C:\A",
/// "\\?\UNC\server\share" as "\\server\share".
std::wstring UsualPathForm(std::wstring_view path);

}  // namespace korviden
