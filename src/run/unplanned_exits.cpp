#include "run/unplanned_exits.h"

#include <new>
#include <string>

#include "platform/memory.h"
#include "run/diagnostics.h"
#include "run/error_exits.h"

namespace korviden {

namespace {

// Written piece by piece, since the platform's own writes need no memory.
void WriteMessageAlone(Platform& platform, std::string_view message) {
  try {
    platform.WriteStdout("\r\n>> ");
    platform.WriteStdout(message);
    platform.WriteStdout(" <<\r\n");
  } catch (const std::bad_alloc&) {  // a platform that keeps what it writes
  }
}

}  // namespace

int InsufficientMemoryExit(RunState& state) {
  state.areas = AreaTables{};
  try {
    ErrorExit(state, ErrorCode::kInsufficientMemory,
              Diagnostic{"insufficient memory", "", "the system refused an allocation"});
  } catch (const ProgramExit& exit) {
    return exit.status;
  } catch (const std::bad_alloc&) {
    WriteMessageAlone(state.platform, ErrorMessage(ErrorCode::kInsufficientMemory));
    state.platform.CloseAllFiles();
    state.platform.RestoreTerminal();
    // Unless the exit kept its line before memory ran out again.
    if (state.diagnostics.empty()) {
      try {
        state.platform.WriteStderr(kOutOfMemoryLine);
      } catch (const std::bad_alloc&) {
      }
    }
  }
  return kExitFailure;
}

int InternalErrorExit(RunState& state, std::string_view what) {
  if (int signal = state.platform.PendingSignal()) state.platform.DieBySignal(signal);
  try {
    NoteDiagnostic(state, Diagnostic{"internal error", "", std::string(what)});
  } catch (const std::bad_alloc&) {
  }
  return kExitFailure;
}

}  // namespace korviden
