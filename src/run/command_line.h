// The command line: the DOS command tail as the program takes it (leading
// blanks skipped, cut at CR or NUL, upper-cased), split into arguments, and
// the configuration file name and quiet switch found in them.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/run_settings.h"
#include "run/error_code.h"

namespace korviden {

/// The command tail of a POSIX program: its arguments joined by single blanks.
std::string JoinArguments(int argc, const char* const* argv);

/// The tail as every test and the error echo see it.
std::string TakeCommandTail(std::string_view raw);

/// True for "", "?" and "/?" exactly.
bool IsUsageRequest(std::string_view tail);

/// Splits at blanks and tabs; "/", "-" and "+" always begin a new argument.
/// Stops when a further argument would start beyond `maximum`.
std::vector<std::string> SplitArguments(std::string_view text, int maximum);

/// Sets `configFileName` and `quiet` of `settings` from the tail as
/// TakeCommandTail gives it (not a usage request), or gives the error code
/// of the first fault in the order of precedence and leaves `settings`
/// unchanged.
std::optional<ErrorCode> ParseCommandLine(std::string_view tail, RunSettings& settings);

}  // namespace korviden
