// The program's main flow: command line, configuration, host data, one scan
// of the file database, then one pass over the areas that deletes every old
// header file and writes the new ones, ending quietly or with the credits.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "platform/platform.h"
#include "run/command_line.h"

namespace korviden {

/// Countdown of the credits panel, in seconds.
inline constexpr int16_t kCreditsSeconds = 6;

/// Runs the whole program on `platform` with the command line `words` and
/// returns its exit status: the long options at its head, then the DOS
/// command tail. A signal that ends the run ends it through
/// Platform::DieBySignal.
int RunProgram(Platform& platform, const std::vector<CommandWord>& words);

/// The same with the words taken by `readWords` once the run has begun
/// (main's words, so that taking them is guarded like the rest).
int RunProgram(Platform& platform, const std::function<std::vector<CommandWord>()>& readWords);

/// The same for the command tail `rawTail` (the arguments joined by
/// blanks), each word the same for the DOS tail and the system.
int RunProgram(Platform& platform, std::string_view rawTail);

}  // namespace korviden
