// The endings nobody planned: memory that ran out, and an exception that
// nothing else caught. Each ends the run as an error exit does, with every
// file closed and the terminal given back; an ending signal that has
// arrived takes precedence and ends the process by that signal.
#pragma once

#include <string_view>

#include "run/run_state.h"

namespace korviden {

/// The "Insufficient memory" error exit, after the run's tables are given
/// back. When even that exit finds no memory, its message alone is written.
/// Returns the exit status: 1, or 2 when ESC was pressed during the pause.
int InsufficientMemoryExit(RunState& state);

/// "korviden: internal error: <what>" on standard error once the terminal
/// is given back; returns status 1.
int InternalErrorExit(RunState& state, std::string_view what);

}  // namespace korviden
