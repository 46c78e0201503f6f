// The command line: the DOS command tail as the program takes it (leading
// blanks skipped, cut at CR or NUL, upper-cased), split into arguments, and
// the configuration file name and quiet switch found in them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "config/run_settings.h"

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

/// A fault of the command line, numbered as its error message.
enum class CommandLineFault {
  None = 0,
  TooManyArguments = 1,
  NoConfigurationFile = 2,
  RepeatedQuietSwitch = 3
};

/// Sets `configFileName` and `quiet` of `settings` from the tail as
/// TakeCommandTail gives it (not a usage request), or names the first fault
/// in the order of precedence and leaves `settings` unchanged.
CommandLineFault ParseCommandLine(std::string_view tail, RunSettings& settings);

}  // namespace korviden
