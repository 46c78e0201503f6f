// The four ways a run ends early, with their exact texts: the usage text with
// the memory report, an error message with the command line echoed, a host
// file that could not be located, and a failed file access painted on the
// screen. None returns; each throws ProgramExit. Every error exit also keeps
// a diagnostic for standard error, and none waits when there is no terminal
// whose screen somebody could read.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "run/diagnostics.h"
#include "run/error_code.h"
#include "run/run_state.h"

namespace korviden {

/// The message of ErrorExit for an error code.
std::string_view ErrorMessage(ErrorCode code);

/// The five usage lines and the memory report; no pause; status 0.
[[noreturn]] void UsageExit(RunState& state);

/// The command line echoed and the message of `code`, then a 10-second
/// pause, after which a due abort check still runs; status 1.
[[noreturn]] void ErrorExit(RunState& state, ErrorCode code, const Diagnostic& diagnostic);

/// "ERROR! - <name> could not be located!"; no pause; status 1. `dosName` is
/// the name the file was looked for under, `error` what opening it gave.
/// Over a painted screen the line is written where the screen's cursor
/// stands, after the terminal has been given back, so that nothing scrolls.
[[noreturn]] void FileNotLocatedExit(RunState& state, std::string_view fileName,
                                     std::string_view dosName, DosError error);

/// The blinking access-error line on a cleared screen, a 10-second pause, a
/// cleared screen; status 1. Disarms the abort check first. `dosName` is the
/// name of the file as it was opened.
[[noreturn]] void FileAccessErrorExit(RunState& state, std::string_view fileName,
                                      std::string_view dosName, DosError error);

/// Another run holds the lock of the headers' directory `directory`: one
/// line on standard error, nothing on the screen, no pause; status 1.
[[noreturn]] void BusyDirectoryExit(RunState& state, const std::string& directory);

/// The access-error line: «<< Line 0 , error 53 on accessing ALLFILES.DAT >>».
std::string AccessErrorLine(std::string_view fileName, DosError error);

}  // namespace korviden
