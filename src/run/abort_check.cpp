#include "run/abort_check.h"

#include <cstdlib>
#include <optional>

#include "run/diagnostics.h"

namespace korviden {

namespace {

constexpr uint64_t kCheckPeriodMs = 1000;
constexpr uint8_t kEscape = 27;

// Closes every file, keeping what was written, and leaves the console plain.
void CloseAndCleanUp(RunState& state) {
  DisarmAbortCheck(state);
  state.platform.CloseAllFiles();
  if (state.settings.quiet) {
    state.console.WriteStdout("\r\n\r\n");
  } else {
    state.console.ClearToPlainScreen();
  }
}

void RunCheck(RunState& state) {
  state.abortCheck.running = true;
  ShowScreen(state);  // the operator decides on what the screen shows
  std::optional<Key> key = state.platform.TakeKey();
  state.abortCheck.running = false;
  if (!key || key->extended || key->code != kEscape) return;
  CloseAndCleanUp(state);
  throw ProgramExit{kExitAborted};
}

}  // namespace

void ArmAbortCheck(RunState& state) {
  state.abortCheck.armed = true;
  state.abortCheck.nextDueMs = state.platform.MonotonicMs() + kCheckPeriodMs;
}

void DisarmAbortCheck(RunState& state) {
  state.abortCheck.armed = false;
}

void AbortCheck(RunState& state) {
  if (int signal = state.platform.PendingSignal()) SignalExit(state, signal);
  AbortCheckState& check = state.abortCheck;
  if (!check.armed || check.running) return;
  const uint64_t now = state.platform.MonotonicMs();
  if (now < check.nextDueMs) return;
  // The due flag is a flag, not a count: periods that passed unseen give one
  // check, and the next falls due on the period's own beat.
  check.nextDueMs += (now - check.nextDueMs) / kCheckPeriodMs * kCheckPeriodMs + kCheckPeriodMs;
  RunCheck(state);
}

void SignalExit(RunState& state, int signal) {
  CloseAndCleanUp(state);
  state.platform.RestoreTerminal();
  WriteDiagnostics(state);
  state.platform.DieBySignal(signal);
  std::abort();  // DieBySignal does not return
}

}  // namespace korviden
