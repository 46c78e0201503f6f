// The operator's way out: once a second, at the next step boundary, one key
// is taken from the keyboard, and ESC ends the run cleanly (files closed,
// the console put back into a plain state, status 2). Interrupt and
// termination signals are noticed at the same boundaries and end the run
// with the same cleanup, then by the signal itself.
#pragma once

#include "run/run_state.h"

namespace korviden {

/// Starts the one-second period; the first check falls due a second later.
void ArmAbortCheck(RunState& state);

/// Stops the period; no check runs until armed again.
void DisarmAbortCheck(RunState& state);

/// The step hook, called between the steps of the run: acts on a pending
/// signal, and runs the check when it is armed and due.
void AbortCheck(RunState& state);

/// Ends the run after a signal: the abort path's cleanup, then death by it.
[[noreturn]] void SignalExit(RunState& state, int signal);

}  // namespace korviden
