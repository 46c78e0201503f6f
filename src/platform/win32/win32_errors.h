// The one translation of Windows error codes (GetLastError) into DOS
// file-error numbers.
//
// The numbers a caller can get (see platform.h):
//   53 file not found; also any failure to open for reading that no other
//      row names
//   76 the directory part of the name does not exist (also a drive or a
//      network name that is not there)
//   70 another process holds the file or a lock on it
//   75 access refused for another reason; a directory or device where a
//      file is wanted; any other failure of a write
//   61 the disk is full, the quota or the largest file size is reached
//   57 the device reported an I/O error
//   67 no file handle left
//   64 a name the system cannot take (invalid, too long, a link loop)
// A code without a row is 75 or 53 as the shared policy says, and an open
// for reading keeps only 76, 70 and 75 (file_errors.h).
// The end of a file (ERROR_HANDLE_EOF) is no error: the read gives fewer
// bytes.
#pragma once

#include <cstdint>

#include "platform/file_errors.h"
#include "platform/platform.h"

namespace korviden {

/// The DOS file-error number for a GetLastError() value, which it keeps as
/// the cause.
DosError Win32Error(uint32_t error, FileAction action);

}  // namespace korviden
