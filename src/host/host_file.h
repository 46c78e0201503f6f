// What the readers of the host BBS's files share: how reading one went wrong,
// and the presence test, which tells a file that is not there (or cannot be
// opened at all) from one that fails later.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace korviden {

/// How reading a host file went wrong, if it did.
enum class HostFailure {
  kNone,        ///< read successfully
  kNotLocated,  ///< the presence test failed: the file could not be opened at all
  kAccess,      ///< a later open, a read or the close failed
};

struct HostStatus {
  HostFailure failure = HostFailure::kNone;
  DosError error;  ///< what the failed operation gave
  bool ok() const { return failure == HostFailure::kNone; }
};

/// Opens the file for reading and closes it again at once; the error of
/// whichever step failed.
DosError TestPresence(Platform& platform, std::string_view name);

}  // namespace korviden
