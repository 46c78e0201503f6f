// The error codes of ErrorExit, each naming one of its messages. Code 0 has a
// message too, but no path of the run takes the exit with it.
#pragma once

#include <cstdint>

namespace korviden {

enum class ErrorCode : int16_t {
  kUndefined = 0,
  kTooManyArguments = 1,      ///< more than two words on the command line
  kNoConfigFileName = 2,      ///< no word but the quiet switch
  kTooManyQuietSwitches = 3,  ///< the quiet switch given a second time
  kConfigurationError = 4,    ///< the configuration file could not be read whole
  kInsufficientMemory = 5,    ///< more areas than the free memory can hold
};

}  // namespace korviden
