#include "run/run_sequence.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <exception>
#include <new>
#include <optional>
#include <string>

#include "config/area_list.h"
#include "config/run_settings.h"
#include "console/credits.h"
#include "console/main_screen.h"
#include "console/progress.h"
#include "header/area_report.h"
#include "header/header_writer.h"
#include "host/area_records.h"
#include "host/file_database.h"
#include "host/host_info.h"
#include "run/abort_check.h"
#include "run/command_line.h"
#include "run/diagnostics.h"
#include "run/error_exits.h"
#include "run/outputs.h"
#include "run/run_state.h"
#include "run/unplanned_exits.h"

namespace korviden {

namespace {

bool PaintsTheScreen(const RunState& state) {
  return !state.settings.quiet;
}

// Steps between two looks at the clock. Reading it costs more than the rest
// of a record's work in the scan; a look every few steps still notices a due
// check, a signal or a due frame within microseconds.
constexpr uint32_t kStepsPerLook = 8;

// Between two steps of the run: the abort check, and a new frame for the
// terminal when one is due.
void CheckAbortAndFrame(RunState& state) {
  if (++state.stepsSinceLook < kStepsPerLook) return;
  state.stepsSinceLook = 0;
  if (PaintsTheScreen(state) && state.console.FrameDue()) ShowScreen(state);
  AbortCheck(state);
}

void EndOnSignal(RunState& state) {
  if (int signal = state.platform.PendingSignal()) SignalExit(state, signal);
}

void WriteTitleLine(RunState& state) {
  std::string line(kProgramTitle);
  line += ", ";
  line += kMakerNotice;
  line += "\r\n";
  state.console.WriteStdout(line);
}

void ReadCommandLine(RunState& state, std::string_view rawTail) {
  state.commandTail = TakeCommandTail(rawTail);
  if (IsUsageRequest(state.commandTail)) UsageExit(state);
  if (std::optional<ErrorCode> fault = ParseCommandLine(state.commandTail, state.settings)) {
    ErrorExit(state, *fault, CommandLineDiagnostic(state.commandTail, *fault));
  }
}

void ReadConfigurationFile(RunState& state) {
  const ConfigurationStatus status = ReadConfiguration(state.platform, state.settings);
  NoteConfigurationWarnings(state, state.settings.configFileName, status.notes);
  if (status.ok()) return;
  Diagnostic diagnostic =
      ConfigurationDiagnostic(state.platform, state.settings.configFileName, status);
  AddCutNameAdvice(diagnostic, state.commandTail);
  ErrorExit(state, ErrorCode::kConfigurationError, diagnostic);
}

void ReadHost(RunState& state) {
  const std::string name = HostInfoPath(state.settings.bbsDirectory);
  HostStatus status = ReadHostInfo(state.platform, state.settings.bbsDirectory, &state.host);
  if (status.failure == HostFailure::kNotLocated) {
    FileNotLocatedExit(state, kHostInfoFileName, name, status.error);
  }
  if (status.failure == HostFailure::kAccess) {
    FileAccessErrorExit(state, kHostInfoFileName, name, status.error);
  }
  NoteDateLayoutWarning(state, name);
  // Only now is it known which areas exist.
  NoteConfigurationWarnings(state, state.settings.configFileName,
                            SelectionListNotes(state.settings, state.host.areaCount));
}

void CheckMemory(RunState& state) {
  const int32_t freeMemory =
      static_cast<int32_t>(std::clamp<int64_t>(state.platform.FreeMemory(), 0, INT32_MAX));
  if (state.host.areaCount > freeMemory / kBytesPerArea) {
    ErrorExit(state, ErrorCode::kInsufficientMemory,
              MemoryDiagnostic(state.host.areaCount, freeMemory));
  }
}

void CheckAreaFilePresence(RunState& state) {
  if (DosError error = CheckAreaFile(state.platform, state.settings.bbsDirectory)) {
    FileNotLocatedExit(state, kAreaFileName, AreaFilePath(state.settings.bbsDirectory), error);
  }
}

// WCNODEID, read as a number, replaces the node number unless it is 0; a
// value that does not fit the 16-bit node number is not taken.
void TakeNodeNumber(RunState& state) {
  std::optional<std::string> value = state.platform.GetEnvironment("WCNODEID");
  if (!value) return;
  std::string_view text = *value;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  const double number = NumberValue(text);
  if (number == 0) return;
  const double rounded = std::nearbyint(number);  // halves go to the even neighbour
  if (rounded < INT16_MIN || rounded > INT16_MAX) return;
  state.host.nodeNumber = static_cast<int16_t>(rounded);
}

// The file whose lock keeps a second run out of the headers' directory: a
// DOS 8.3 name of this program's own that no mask of header names matches.
constexpr std::string_view kLockFileName = "KORVIDEN.LCK";

// Taken before the scan, so that a second run ends before it has read the
// file database or touched any file of the directory; held until the
// process ends, which covers every file the run writes there.
void LockHeaderDirectory(RunState& state) {
  const DosError error = state.platform.LockExclusively(kLockFileName);
  if (error == kSharingViolation) {
    BusyDirectoryExit(state, state.platform.Locate(kLockFileName).directory);
  }
  if (error) FileAccessErrorExit(state, kLockFileName, kLockFileName, error);
}

// Shows the scan's progress in screen mode; the abort check runs per record.
class ScanProgress : public ScanListener {
 public:
  explicit ScanProgress(RunState& state) : state_(state) {}
  void BetweenRecords() override { CheckAbortAndFrame(state_); }
  // A read may wait long on a slow disk. Until the first record is counted
  // the terminal shows what is pending before each open and read, due or
  // not, so the main screen is up before the disk is waited for; later
  // reads keep to the frame limit, and after a read that waited long a
  // frame is due again before the next.
  void BeforeRead() override {
    if (!PaintsTheScreen(state_)) return;
    if (!recordCounted_ || state_.console.FrameDue()) ShowScreen(state_);
  }
  bool FollowsRecords() const override { return PaintsTheScreen(state_); }
  // What a record shows is painted when the next frame is sent.
  void RecordCounted(int32_t k, int32_t total, std::string_view nameField) override {
    recordCounted_ = true;
    NoteRecordCounted(state_.pendingProgress, k, total, nameField);
  }
  void SummaryReplaced(std::string_view nameField) override {
    if (PaintsTheScreen(state_)) NoteLastProcessed(state_.pendingProgress, nameField);
  }

 private:
  RunState& state_;
  bool recordCounted_ = false;
};

void ScanDatabase(RunState& state) {
  ScanProgress progress(state);
  ScanNotes notes;
  const std::string name = DatabasePath(state.host.fileDbDirectory);
  DosError error = ScanFileDatabase(state.platform, state.host, state.settings, state.areas,
                                    state.grand, progress, &notes);
  if (error) FileAccessErrorExit(state, kDatabaseFileName, name, error);
  NoteScanWarnings(state, name, notes);
  if (PaintsTheScreen(state)) {
    DrawPendingProgress(state.console.screen(), state.console.palette(), state.progress,
                        state.pendingProgress);
    ShowScanningName(state.console.screen(), state.console.palette(), "<done>      ");
  }
  CheckAbortAndFrame(state);
}

// What the area pass keeps count of as it goes.
struct AreaPassTally {
  bool headerWritten = false;            ///< a header file was written
  int32_t headersWithoutAreaRecord = 0;  ///< headers of areas FILEAREA.DAT holds no record for
  int32_t firstAreaWithoutRecord = 0;    ///< the first of those areas
  bool unreadDirectoryNoted = false;     ///< every header lies in the same directory
};

// The name of area `n` from the file-area table; `hasRecord` tells whether
// the table holds the area's whole record.
std::string AreaName(RunState& state, FileId areaFile, AreaNameBlock& names, int16_t n,
                     bool* hasRecord) {
  std::string areaName;
  if (PaintsTheScreen(state) && !HoldsAreaName(names, n)) ShowScreen(state);  // the read may wait
  DosError error = ReadAreaName(state.platform, areaFile, n, &areaName, &names, hasRecord);
  if (error) {
    FileAccessErrorExit(state, kAreaFileName, AreaFilePath(state.settings.bbsDirectory), error);
  }
  return areaName;
}

void WriteHeader(RunState& state, AreaPassTally& tally, FileId areaFile, AreaNameBlock& names,
                 int16_t n, const std::string& headerName) {
  bool hasRecord = false;
  const std::string areaName = AreaName(state, areaFile, names, n, &hasRecord);
  if (!hasRecord && tally.headersWithoutAreaRecord++ == 0) tally.firstAreaWithoutRecord = n;
  CheckAbortAndFrame(state);
  const HeaderInput input = AreaHeaderInput(state, n, areaName);
  // The first header may wait for a disk that has been idle.
  if (PaintsTheScreen(state) && !tally.headerWritten) ShowScreen(state);
  tally.headerWritten = true;
  // A signal is looked for at every line, so that one that meets a header
  // before its rename drops it.
  std::string failedName;
  const DosError error = WriteAreaHeader(
      state.platform, input, headerName, state.settings,
      [&state] {
        EndOnSignal(state);
        CheckAbortAndFrame(state);
      },
      &failedName);
  if (error) FileAccessErrorExit(state, headerName, failedName, error);
}

// An old file that could not be deleted is named, unless it was not there.
// A directory that could not be read may keep old headers of another
// spelling, and the sysop hears of that once.
void DeleteOldFile(RunState& state, const std::string& name, bool* unreadDirectoryNoted) {
  DosError unread;
  const DosError deleted = state.platform.Delete(name, &unread);
  if (unread) {
    if (!*unreadDirectoryNoted) NoteUnreadHeaderDirectoryWarning(state, name, unread);
    *unreadDirectoryNoted = true;
    return;
  }
  if (deleted == kNoError || deleted == kFileNotFound || deleted == kPathNotFound) return;
  NoteUndeletedFileWarning(state, name, deleted);
}

// Every area's old header goes: replaced in one step for a selected area
// with counted files, deleted for any other, along with what a run killed
// outright may have left of a header in the making.
void AreaPass(RunState& state) {
  FileId areaFile = 0;
  const std::string areaFileName = AreaFilePath(state.settings.bbsDirectory);
  if (PaintsTheScreen(state)) ShowScreen(state);  // opening may wait for a slow disk
  if (DosError error = OpenAreaFile(state.platform, state.settings.bbsDirectory, &areaFile)) {
    FileNotLocatedExit(state, kAreaFileName, areaFileName, error);
  }
  AreaNameBlock names;
  AreaPassTally tally;
  for (int32_t n = 1; n <= state.host.areaCount; ++n) {
    const int16_t area = static_cast<int16_t>(n);
    const std::string headerName = HeaderFileName(n);
    const bool selected =
        IsAreaSelected(area, state.settings.selectionMode, state.settings.selectionList);
    // A header written replaces the old one, and its temporary file any
    // leftover of that name.
    if (!selected || !state.areas.totals[n].hasFiles) {
      DeleteOldFile(state, headerName, &tally.unreadDirectoryNoted);
      DeleteOldFile(state, TemporaryHeaderName(headerName), &tally.unreadDirectoryNoted);
    }
    CheckAbortAndFrame(state);
    if (selected && PaintsTheScreen(state)) {
      ShowWorkingName(state.console.screen(), state.console.palette(), headerName);
      CheckAbortAndFrame(state);
    }
    if (selected && state.areas.totals[n].hasFiles) {
      WriteHeader(state, tally, areaFile, names, area, headerName);
    }
  }
  if (DosError error = CloseAreaFile(state.platform, areaFile)) {
    FileAccessErrorExit(state, kAreaFileName, areaFileName, error);
  }
  NoteAreaRecordWarning(state, areaFileName, tally.headersWithoutAreaRecord,
                        tally.firstAreaWithoutRecord);
}

[[noreturn]] void ShowCredits(RunState& state, int16_t seconds) {
  PaintCreditsPanel(state.console.screen(), state.console.palette());
  // Nobody can watch a countdown or press a key without a terminal.
  if (state.platform.HasTerminal()) RunCountdown(state.console, seconds);
  if (int signal = state.platform.PendingSignal()) SignalExit(state, signal);
  state.console.ClearToPlainScreen();
  throw ProgramExit{kExitSuccess};
}

void RunSequence(RunState& state, std::string_view rawTail, const OutputRequest& outputs) {
  state.outputs = outputs;
  state.console.SetPalette(ChoosePalette(state.platform.IsMonochromeDisplay()));
  ArmAbortCheck(state);
  WriteTitleLine(state);
  ReadCommandLine(state, rawTail);
  CheckAbortAndFrame(state);
  ReadConfigurationFile(state);
  CheckAbortAndFrame(state);
  ReadHost(state);
  CheckAbortAndFrame(state);
  CheckMemory(state);
  state.areas.Create(state.host.areaCount);
  TakeNodeNumber(state);
  CheckAreaFilePresence(state);
  CheckOutputPaths(state);
  CheckAbortAndFrame(state);
  LockHeaderDirectory(state);
  if (PaintsTheScreen(state)) {
    DrawMainScreen(state.console.screen(), state.console.palette(), "Files", state.host.nodeNumber);
    state.console.Refresh();  // before the file database is opened, which may take long
  } else {
    state.console.WriteStdout("Processing, please wait... ");
  }
  CheckAbortAndFrame(state);
  ScanDatabase(state);
  if (PaintsTheScreen(state)) {
    DrawWorkingBox(state.console.screen(), state.console.palette());
    CheckAbortAndFrame(state);
  }
  AreaPass(state);
  // One that came with the last header ends the run by it all the same.
  EndOnSignal(state);
  WriteOutputs(state, [&state] { CheckAbortAndFrame(state); });
  DisarmAbortCheck(state);
  state.areas = AreaTables{};
  if (PaintsTheScreen(state)) ShowCredits(state, kCreditsSeconds);
}

}  // namespace

int RunProgram(Platform& platform, std::string_view rawTail) {
  return RunProgram(platform, [rawTail] { return WordsOfTail(rawTail); });
}

int RunProgram(Platform& platform, const std::vector<CommandWord>& words) {
  return RunProgram(platform, [&words] { return words; });
}

namespace {

// The whole command line "--help" or "--version", as one word.
std::optional<InformationRequest> InformationRequestOf(const std::vector<CommandWord>& words) {
  if (words.size() != 1) return std::nullopt;
  return FindInformationRequest(words.front().dos);
}

// Printing is the whole job of a question: text that could not be printed
// fails it. A fault of the long options is told before anything else is
// done.
void RunCommandLine(RunState& state, const std::vector<CommandWord>& words) {
  if (std::optional<InformationRequest> request = InformationRequestOf(words)) {
    if (DosError error = state.platform.WriteStdout(InformationText(*request))) {
      state.platform.WriteStderr(DiagnosticLine(StdoutDiagnostic(state.platform, error)));
      throw ProgramExit{kExitFailure};
    }
    throw ProgramExit{kExitSuccess};
  }
  LongOptions options;
  if (std::optional<std::string> fault = TakeLongOptions(words, &options)) {
    state.diagnostics += *fault;
    throw ProgramExit{kExitFailure};
  }
  RunSequence(state, options.rawTail, options.outputs);
}

}  // namespace

// The words are read inside the run, so that memory running out while
// they are taken ends it in order too.
int RunProgram(Platform& platform, const std::function<std::vector<CommandWord>()>& readWords) {
  RunState state(platform);
  int status = kExitSuccess;
  try {
    RunCommandLine(state, readWords());
  } catch (const ProgramExit& exit) {
    status = exit.status;
  } catch (const std::bad_alloc&) {
    status = InsufficientMemoryExit(state);
  } catch (const std::exception& error) {
    status = InternalErrorExit(state, error.what());
  } catch (...) {
    status = InternalErrorExit(state, "unknown exception");
  }
  platform.CloseAllFiles();
  platform.RestoreTerminal();
  try {
    WriteDiagnostics(state);
  } catch (const std::bad_alloc&) {  // a platform that keeps what it writes
  }
  return status;
}

}  // namespace korviden
