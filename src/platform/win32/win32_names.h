// DOS file names on Windows.
//
// A name is taken apart the DOS way (dos_path.h) and becomes an
// extended-length path ("\\?\C:\BBS\MAKEWILD.DAT"), which the system takes
// as it stands: "CON", "AUX", "NUL" or "COM1" in it is a file name like any
// other, never a device, and no component is trimmed. A drive letter is the
// real drive unless the environment variable KORVIDEN_DRIVE_X names a
// directory for it; "\A" starts at the root of the current drive; anything
// else starts at the current directory. Case needs no help: Windows finds
// names without regard to it.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos_path.h"
#include "platform/platform.h"

namespace korviden {

/// KORVIDEN_DRIVE_X when it is set (as UTF-8), else the real drive "X:\".
DriveMap Win32Drives();

class Win32Names {
 public:
  explicit Win32Names(DriveMap drives);

  /// The extended-length path of a DOS name. A name with ":" beyond its
  /// drive (which would name a stream inside a file) gives kBadFileName.
  DosError Resolve(std::string_view dosName, std::wstring* path);

  /// Where a DOS name lies, in the usual form of a Windows path (code page
  /// 437), for messages; a drive that is not there is named as unmapped.
  NameLocation Locate(std::string_view dosName);

 private:
  DriveMap drives_;
};

/// An extended-length path in the usual form: "\\?\C:\A" as "C:\A",
/// "\\?\UNC\server\share" as "\\server\share".
std::wstring UsualPathForm(std::wstring_view path);

}  // namespace korviden
