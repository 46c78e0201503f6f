#include "run/error_exits.h"

#include <array>
#include <string>

#include "console/number_text.h"
#include "host/file_database.h"
#include "run/abort_check.h"
#include "run/command_line.h"  // kUsageLines

namespace korviden {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr int16_t kErrorPauseSeconds = 10;

constexpr std::array<std::string_view, 6> kErrorMessages = {
    "UNDEFINED ERROR",
    "Too many arguments on command line",
    "No Configuration Filename on command line",
    "Too many occurences of /Q switch",
    "Error reading Configuration File",
    "Insufficient memory",
};

void WriteLine(RunState& state, std::string_view text) {
  std::string line(text);
  line += kLineEnd;
  state.console.WriteStdout(line);
}

// A pause of the exits, for a message to be read. Without a terminal nobody
// reads it: a run from cron ends at once. A signal cuts it short and ends
// the run at once.
void PauseSeconds(RunState& state, int16_t seconds) {
  if (!state.platform.HasTerminal()) return;
  state.console.WaitSeconds(seconds);
  if (int signal = state.platform.PendingSignal()) SignalExit(state, signal);
}

}  // namespace

std::string_view ErrorMessage(ErrorCode code) {
  const auto index = static_cast<size_t>(code);
  return index < kErrorMessages.size() ? kErrorMessages[index] : kErrorMessages[0];
}

std::string AccessErrorLine(std::string_view fileName, DosError error) {
  std::string line =
      "<< Line" + NumberText(0) + " , error" + NumberText(error.number()) + " on accessing ";
  line += fileName;
  line += " >>";
  return line;
}

void UsageExit(RunState& state) {
  for (std::string_view line : kUsageLines) WriteLine(state, line);
  const int64_t freeMemory = state.platform.FreeMemory();
  WriteLine(state, "");
  state.console.WriteStdout("Available memory:" + NumberText(freeMemory));
  WriteLine(state, " bytes, a max. of" + NumberText(freeMemory / kBytesPerArea) +
                       " file area's can be handled.");
  // Printing is the whole job of this exit.
  throw ProgramExit{state.console.StdoutError() ? kExitFailure : kExitSuccess};
}

void ErrorExit(RunState& state, ErrorCode code, const Diagnostic& diagnostic) {
  NoteDiagnostic(state, diagnostic);
  WriteLine(state, "");
  WriteLine(state, "COMMAND LINE: " + state.commandTail);
  WriteLine(state, ">> " + std::string(ErrorMessage(code)) + " <<");
  PauseSeconds(state, kErrorPauseSeconds);
  // The abort check stays armed through the pause: one that fell due then
  // runs now, and ESC ends the run by the abort path instead.
  AbortCheck(state);
  throw ProgramExit{kExitFailure};
}

void FileNotLocatedExit(RunState& state, std::string_view fileName, std::string_view dosName,
                        DosError error) {
  NoteDiagnostic(state, NotLocatedDiagnostic(state.platform, fileName, dosName, error));
  // The screen stays as painted, and the text goes on from its cursor, as
  // it would on a PC: the terminal is given back with the cursor there.
  if (state.console.screen().Version() != 0) {
    state.console.screen().SetCursorVisible(true);
    state.console.Refresh();
    state.platform.RestoreTerminal();
  }
  WriteLine(state, "");
  WriteLine(state, "ERROR! - " + std::string(fileName) + " could not be located!");
  throw ProgramExit{kExitFailure};
}

// Not one of the program's historic exits: it has no screen of its own,
// and a cron job that meets it ends at once.
void BusyDirectoryExit(RunState& state, const std::string& directory) {
  NoteDiagnostic(state, {"another run is writing the headers in " + directory, "", ""});
  throw ProgramExit{kExitFailure};
}

void FileAccessErrorExit(RunState& state, std::string_view fileName, std::string_view dosName,
                         DosError error) {
  DisarmAbortCheck(state);
  NoteDiagnostic(state, AccessDiagnostic(state.platform, fileName, dosName, error));
  TextScreen& screen = state.console.screen();
  const std::string line = AccessErrorLine(fileName, error);
  screen.SetColors(31, 0);
  screen.ClearScreen();
  screen.MoveTo(2, 1);
  screen.WriteText(line);
  screen.MoveTo(3, 1);  // the line is ended
  screen.SetColors(kPlainForeground, kPlainBackground);
  PauseSeconds(state, kErrorPauseSeconds);
  state.console.ClearToPlainScreen();
  throw ProgramExit{kExitFailure};
}

}  // namespace korviden
