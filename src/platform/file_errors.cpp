/*
 * Turns a system failure into a DOS error: a missing table row is filled in by action, then opens
 * for reading are narrowed to four numbers.
 */
#include "platform/file_errors.h"

namespace korviden {

DosError AsOpenToReadError(DosError error) {
  if (error.ok() || error == kPathNotFound || error == kSharingViolation ||
      error == kAccessDenied) {
    return error;
  }
  return DosError(kFileNotFound.number(), error.cause());
}

DosError ApplyErrorPolicy(DosError row, int cause, FileAction action) {
  // The cause decides, so a row without one is ignored.
  if (cause == 0) return kNoError;
  if (row.ok()) row = action == FileAction::kWriting ? kAccessDenied : kFileNotFound;
  const DosError error(row.number(), cause);
  return action == FileAction::kOpeningToRead ? AsOpenToReadError(error) : error;
}

}  // namespace korviden
