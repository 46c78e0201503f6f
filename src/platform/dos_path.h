// DOS file names taken apart, the same on every system.
//
// "\" and "/" both separate components; "X:" names the directory that a
// DriveMap gives for the drive (each system's own: posix_host.h,
// win32_host.h); "\A" starts at the root; anything else starts at the
// current directory. Finding the components on disk is the name lookup's
// (name_lookup.h).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korviden {

class DosError;

/// The directory a drive letter (given in upper case) stands for, or nothing.
using DriveMap = std::function<std::optional<std::string>(char drive)>;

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

}  // namespace korviden
