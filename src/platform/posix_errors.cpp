/*
 * Turns an errno value into a DOS error through one stateless switch; the action counts only for
 * values that no case names.
 */
#include "platform/posix_errors.h"

#include <cerrno>

namespace korviden {

DosError PosixError(int error, FileAction action) {
  switch (error) {
    case 0:
      return kNoError;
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
    // Where both names share one value, a second case label for it would not compile.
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
      // ENOMEM, for one, ends here: kFileNotFound when reading, kAccessDenied when writing.
      return action == FileAction::kReading ? kFileNotFound : kAccessDenied;
  }
}

}  // namespace korviden
