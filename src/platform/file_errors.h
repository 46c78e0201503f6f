// The error policy every system platform shares: which DOS number a failed
// file operation reports once the system's own table has been asked.
//
// Each system keeps its own table of its error codes (posix/posix_errors.h,
// win32/win32_errors.h); a code without a row there is 75 when writing and
// 53 otherwise, and an open for reading knows only 76, 70, 75 and 53. The
// system's code stays in the DosError as its cause.
#pragma once

#include "platform/platform.h"

namespace korviden {

/// What the failed operation was doing.
enum class FileAction {
  kOpeningToRead,  ///< opening a file for reading, its name resolved on the way
  kReading,        ///< reading, closing a file that was read
  kWriting,        ///< creating, writing, closing a written file, deleting
};

/// The error an operation reports for the system's code `cause`, which the
/// system's table gave `row` (kNoError where the table has no row for it).
/// A cause of 0 is no error.
DosError ApplyErrorPolicy(DosError row, int cause, FileAction action);

/// What an open for reading reports for `error`, met while the name was
/// resolved or from the open itself: 76, 70 and 75 stand, any other failure
/// is 53, as DOS knows no other number for it. The cause is kept.
DosError AsOpenToReadError(DosError error);

}  // namespace korviden
