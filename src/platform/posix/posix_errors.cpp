#include "platform/posix/posix_errors.h"

#include <cerrno>

#include "platform/dos_path.h"

namespace korviden {

namespace {

int DosNumber(int error, FileAction action) {
  switch (error) {
    case 0:
      return kNoError.number();
    case ENOENT:
      return kFileNotFound.number();
    case ENOTDIR:
      return kPathNotFound.number();
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
      return kAccessDenied.number();
    case ENXIO:  // opening a socket, or a device file without its device: no plain file
      return (action == FileAction::kReading ? kFileNotFound : kAccessDenied).number();
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
    case EAGAIN:
    case ETXTBSY:
    case EBUSY:
      return kSharingViolation.number();
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull.number();
    case EIO:
      return kDeviceIoError.number();
    case EMFILE:
    case ENFILE:
      return kTooManyFiles.number();
    case ENAMETOOLONG:
    case EINVAL:
    case ELOOP:
      return kBadFileName.number();
    default:
      return (action == FileAction::kWriting ? kAccessDenied : kFileNotFound).number();
  }
}

}  // namespace

DosError PosixError(int error, FileAction action) {
  // What ENXIO means is that the name is no plain file: the system's words
  // for it ("No such device or address") would only mislead.
  const bool noPlainFile = error == ENXIO && action == FileAction::kOpeningToRead;
  const DosError mapped(DosNumber(error, action), noPlainFile ? 0 : error);
  return action == FileAction::kOpeningToRead ? AsOpenToReadError(mapped) : mapped;
}

}  // namespace korviden
