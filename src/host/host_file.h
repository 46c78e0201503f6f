// What the readers of the host BBS's files share: how reading one went wrong,
// and the presence test, which tells a file that is not there (or cannot be
// opened at all) from one that fails later.
#pragma once

#include <string_view>

#include "platform/platform.h"

namespace korviden {

/// How reading a host file went wrong, if it did.
enum class HostFailure {
  None,        ///< read successfully
  NotLocated,  ///< the presence test failed: the file could not be opened at all
  Access,      ///< a later open, a read or the close failed
};

struct HostStatus {
  HostFailure failure = HostFailure::None;
  DosError error;  ///< what the failed operation gave
  bool ok() const { return failure == HostFailure::None; }
};

/// Opens the file for reading and closes it again at once; the error of
/// whichever step failed.
DosError TestPresence(Platform& platform, std::string_view name);

}  // namespace korviden
