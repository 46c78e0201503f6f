/*
 * Turns a Windows error code into a DOS file error in two steps. A table first groups the codes
 * that mean the same to a DOS program; the shared policy then gets that row, the raw code and the
 * action under way, and gives the final number.
 */
#include "platform/win32/win32_errors.h"

#include <windows.h>

namespace korviden {

namespace {

// Codes that mingw-w64's headers do not name.
constexpr uint32_t kDiskQuotaExceeded = 1295;  // ERROR_DISK_QUOTA_EXCEEDED
constexpr uint32_t kStoppedOnSymlink = 681;    // ERROR_STOPPED_ON_SYMLINK

DosError TableRow(uint32_t error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
      return kFileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_DIRECTORY:  // a directory part that is a file
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return kPathNotFound;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_DELETE_PENDING:
    case ERROR_CANT_ACCESS_FILE:
    case ERROR_FILE_EXISTS:  // a new file's name taken again, by a directory or a race
    case ERROR_ALREADY_EXISTS:
      return kAccessDenied;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return kSharingViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
    case kDiskQuotaExceeded:
    case ERROR_FILE_TOO_LARGE:
      return kDiskFull;
    case ERROR_CRC:
    case ERROR_SEEK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_NOT_READY:
    case ERROR_IO_DEVICE:
      return kDeviceIoError;
    case ERROR_TOO_MANY_OPEN_FILES:
      return kTooManyFiles;
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_CANT_RESOLVE_FILENAME:
    case kStoppedOnSymlink:
      return kBadFileName;
    default:
      // Success (0) also ends here, as WriteAllToFile passes its result on unchecked. The row
      // alone does not tell it from an unlisted code; the raw code handed on beside it does.
      return kNoError;  // no row
  }
}

}  // namespace

// Call GetLastError before any other system call, which could replace the code.
DosError Win32Error(uint32_t error, FileAction action) {
  return ApplyErrorPolicy(TableRow(error), static_cast<int>(error), action);
}

}  // namespace korviden
