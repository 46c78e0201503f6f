// The one translation of POSIX error numbers into DOS file-error numbers.
//
// An open for reading knows only four numbers:
//   76 the directory part of the name does not exist (decided while the name
//      is resolved, since ENOENT alone cannot tell a missing file from a
//      missing directory)
//   70 the file is held by another process (busy, locked, would block)
//   75 access refused for another reason (permissions, a directory where a
//      file is wanted)
//   53 the file does not exist, and every other failure of the open (a name
//      too long or holding NUL bytes, a symbolic-link loop, no file handle)
// Reading, creating, writing and deleting give, besides those:
//   61 the disk is full, the quota or the file-size limit is reached
//   57 the device reported an I/O error
//   67 no file handle left
//   64 a name the system cannot take (too long, invalid, a symlink loop)
// and anything else is 53 or 75 as the shared policy says (file_errors.h).
// 62 (read past end) is never produced here: a read at the end of a file
// simply gives fewer bytes, and the reader decides whether that is an error.
// The errno stays in the DosError as its cause.
#pragma once

#include "platform/file_errors.h"
#include "platform/platform.h"

namespace korviden {

/// The DOS file-error number for a POSIX errno value.
DosError PosixError(int error, FileAction action);

}  // namespace korviden
