// The one translation of POSIX error numbers into DOS file-error numbers.
//
// The numbers a caller can get (see platform.h):
//   53 file not found; also any other failure to open or read for reading
//   76 the directory part of the name does not exist (decided while the name
//      is resolved, since ENOENT alone cannot tell a missing file from a
//      missing directory)
//   70 the file is held by another process (busy, locked, would block)
//   75 access refused for another reason; any other failure of a write
//   61 the disk is full, the quota or the file-size limit is reached
//   57 the device reported an I/O error
//   67 no file handle left
//   64 a name the system cannot take (too long, invalid, a symlink loop)
// 62 (read past end) is never produced here: a read at the end of a file
// simply gives fewer bytes, and the reader decides whether that is an error.
#pragma once

#include "platform/platform.h"

namespace korviden {

/// What the failed operation was doing, for errors no row of the table names.
enum class FileAction {
  kReading,  ///< opening for reading, reading
  kWriting,  ///< creating, writing, closing a written file, deleting
};

/// The DOS file-error number for a POSIX errno value.
DosError PosixError(int error, FileAction action);

}  // namespace korviden
