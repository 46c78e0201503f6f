#include "platform/file_errors.h"

#include <gtest/gtest.h>

namespace korviden {
namespace {

TEST(ErrorPolicy, FallsBackByActionAndKeepsFourNumbersForOpensToRead) {
  struct Case {
    DosError row;
    int cause;
    FileAction action;
    DosError expected;
  } const cases[] = {
      {kNoError, 0, FileAction::kWriting, kNoError},
      {kDiskFull, 0, FileAction::kWriting, kNoError},  // no cause, no error
      // No row: the action decides.
      {kNoError, 9, FileAction::kReading, kFileNotFound},
      {kNoError, 9, FileAction::kWriting, kAccessDenied},
      {kNoError, 9, FileAction::kOpeningToRead, kFileNotFound},
      {kDiskFull, 9, FileAction::kWriting, kDiskFull},
      // An open for reading keeps only 76, 70 and 75.
      {kBadFileName, 9, FileAction::kOpeningToRead, kFileNotFound},
      {kTooManyFiles, 9, FileAction::kOpeningToRead, kFileNotFound},
      {kPathNotFound, 9, FileAction::kOpeningToRead, kPathNotFound},
      {kSharingViolation, 9, FileAction::kOpeningToRead, kSharingViolation},
      {kAccessDenied, 9, FileAction::kOpeningToRead, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row.number());
    const DosError error = ApplyErrorPolicy(c.row, c.cause, c.action);
    EXPECT_EQ(error.number(), c.expected.number());
    EXPECT_EQ(error.cause(), error.ok() ? 0 : c.cause);
  }
  // What resolving a name met on the way to an open for reading.
  EXPECT_EQ(AsOpenToReadError(DosError(64, 40)), kFileNotFound);
  EXPECT_EQ(AsOpenToReadError(DosError(64, 40)).cause(), 40);
  EXPECT_EQ(AsOpenToReadError(kNoError), kNoError);
}

}  // namespace
}  // namespace korviden
