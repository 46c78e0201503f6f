#include "platform/posix/posix_errors.h"

#include <cerrno>

namespace korviden {

namespace {

// The row of the table for an errno value; kNoError where it has none.
DosError TableRow(int error) {
  switch (error) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
      return kPathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied;
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    case ETXTBSY:
    case EBUSY:
      return kSharingViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EIO:
      return kDeviceIoError;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return kBadFileName;
    default:
      return kNoError;
  }
}

}  // namespace

DosError PosixError(int error, FileAction action) {
  // ENXIO on an open for reading means the name is no plain file (a socket,
  // or a device file without its device): the system's words for it ("No
  // such device or address") would only mislead, so no cause is kept.
  if (error == ENXIO && action == FileAction::kOpeningToRead) return kAccessDenied;
  return ApplyErrorPolicy(TableRow(error), error, action);
}

}  // namespace korviden
