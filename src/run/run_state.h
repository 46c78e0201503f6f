// The program-wide state of one run, owned by the run sequence and handed to
// the exits and the abort check. Nothing lives in globals, so a test can run
// the program twice in one process.
#pragma once

#include <string>
#include <vector>

#include "config/run_settings.h"
#include "console/console.h"
#include "console/progress.h"
#include "host/file_database.h"
#include "host/host_info.h"
#include "platform/platform.h"
#include "run/command_line.h"

namespace korviden {

/// Exit statuses of the program.
enum ExitStatus : int {
  kExitSuccess = 0,  ///< a completed run, or the usage text
  kExitFailure = 1,  ///< an error exit
  kExitAborted = 2,  ///< the operator pressed ESC
};

/// Thrown by every exit; caught only where the run began (RunProgram).
struct ProgramExit {
  int status;
};

/// The periodic abort check: armed or not, and when it next falls due.
struct AbortCheckState {
  bool armed = false;
  bool running = false;
  uint64_t nextDueMs = 0;  ///< the check is due once the clock reaches this
};

struct RunState {
  explicit RunState(Platform& p) : platform(p), console(p) {}

  Platform& platform;
  Console console;
  AbortCheckState abortCheck;
  uint32_t stepsSinceLook = 0;  ///< steps since the step hook last looked at the clock
  std::string commandTail;      ///< as the command line was examined, for the echo
  RunSettings settings;
  HostInfo host;
  AreaTables areas;
  GrandTotals grand;
  OutputRequest outputs;             ///< the outputs beside the headers asked for
  OutputPlace jsonPlace, htmlPlace;  ///< where they go, as checked before the scan
  ProgressState progress;
  PendingProgress pendingProgress;  ///< what the scan told since the last frame
  std::string diagnostics;          ///< lines for standard error, written at the end
  bool stdoutFailureNoted = false;  ///< a failure to write standard output was named
};

/// Paints what the scan has pending and brings the terminal up to date.
inline void ShowScreen(RunState& state) {
  DrawPendingProgress(state.console.screen(), state.console.palette(), state.progress,
                      state.pendingProgress);
  state.console.Refresh();
}

}  // namespace korviden
