// DOS file names taken apart, the same on every system.
//
// "\" and "/" both separate components; "X:" names the directory that a
// DriveMap gives for the drive (on POSIX the environment variable
// KORVIDEN_DRIVE_X); "\A" starts at the root; anything else starts at the
// current directory. Finding the components on disk is each system's own
// (posix_dos_path.h, win32_names.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace korviden {

/// The directory a drive letter (given in upper case) stands for, or nothing.
using DriveMap = std::function<std::optional<std::string>(char drive)>;

/// Drives mapped by the environment variables KORVIDEN_DRIVE_A to _Z.
DriveMap EnvironmentDrives();

/// A DOS name taken apart: where it starts and the components that follow,
/// with empty components and "." dropped and ".." applied.
struct DosNameParts {
  std::string start;                    ///< ".", "/" (the root) or a drive's directory
  std::vector<std::string> components;  ///< may begin with ".." when start is "."
};

/// The drive letter in upper case when the name starts with one ("c:..."),
/// else 0.
char DriveLetterOf(std::string_view name);

/// For a component ending in "." (an empty extension), the name DOS reads
/// it as: the component without that dot ("MYLIST." is "MYLIST"). Nothing
/// for any other component, and for one of dots alone.
std::optional<std::string> WithoutEmptyExtension(std::string_view component);

/// Takes a DOS name apart. An unmapped drive gives kPathNotFound, a NUL
/// character in the name kBadFileName.
DosError SplitDosName(std::string_view name, const DriveMap& drives, DosNameParts* parts);

/// `directory` and `name` joined into one host path; an empty name gives
/// the directory itself.
std::string JoinHostPath(const std::string& directory, const std::string& name);

/// A DOS name resolved up to its last component.
struct HostName {
  std::string directory;  ///< host path of the directory, every component found
  std::string name;       ///< the last component as given; empty: the directory itself
  std::string Path() const { return JoinHostPath(directory, name); }
};

}  // namespace korviden
