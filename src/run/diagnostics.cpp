#include "run/diagnostics.h"

#include <algorithm>

#include "header/host_date.h"
#include "host/file_database.h"

namespace korviden {

namespace {

// For failures without a system error behind them (or where the system's
// words would not help): what the DOS number means.
std::string MeaningOf(DosError error) {
  switch (error.number()) {
    case 53:
      return "file not found";
    case 76:
      return "directory not found";
    case 70:
      return "held or locked by another process";
    case 75:
      return "access denied (not a plain file, or no permission)";
    case 61:
      return "disk full";
    case 62:
      return "the file is shorter than its fields";
    case 57:
      return "input/output error";
    case 67:
      return "no file handle left";
    case 64:
      return "a name the system cannot take";
    default:
      return "error " + std::to_string(error.number());
  }
}

std::string DriveAdvice(char drive) {
  const std::string letter(1, drive);
  return "drive " + letter + ": is not mapped; set KORVIDEN_DRIVE_" + letter +
         " to the directory that stands for it";
}

}  // namespace

std::string DiagnosticLine(const Diagnostic& diagnostic) {
  std::string text = "korviden: " + diagnostic.what;
  if (!diagnostic.path.empty()) text += ": " + diagnostic.path;
  if (!diagnostic.reason.empty()) text += ": " + diagnostic.reason;
  // Host files may hold anything: control bytes are shown in caret form
  // (NUL as ^@), so that the line stays one line and cannot drive a terminal.
  std::string line;
  for (const char c : text) {
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      line += '^';
      line += static_cast<char>(code ^ 0x40);
    } else {
      line += c;
    }
  }
  line += '\n';
  return line;
}

void NoteDiagnostic(RunState& state, const Diagnostic& diagnostic) {
  state.diagnostics += DiagnosticLine(diagnostic);
}

void WriteDiagnostics(RunState& state) {
  if (state.diagnostics.empty()) return;
  state.platform.WriteStderr(state.diagnostics);
  state.diagnostics.clear();
}

std::string HostPathFor(Platform& platform, std::string_view dosName) {
  return platform.Locate(dosName).path;
}

std::string ReasonFor(Platform& platform, DosError error) {
  std::string reason = platform.DescribeError(error);
  return reason.empty() ? MeaningOf(error) : reason;
}

Diagnostic CommandLineDiagnostic(std::string_view tail, ErrorCode code) {
  Diagnostic diagnostic{"bad command line", "\"" + std::string(tail) + "\"", ""};
  switch (code) {
    case ErrorCode::kTooManyArguments:
      diagnostic.reason = "too many arguments; give the configuration file and at most -q";
      break;
    case ErrorCode::kTooManyQuietSwitches:
      diagnostic.reason = "the quiet switch is given twice";
      break;
    default:
      diagnostic.reason = "no configuration file named; usage: korviden <configfile> [-q]";
      break;
  }
  return diagnostic;
}

Diagnostic ConfigurationDiagnostic(Platform& platform, std::string_view name,
                                   const ConfigurationStatus& status) {
  const std::string file(name);
  const NameLocation location = platform.Locate(name);
  Diagnostic diagnostic{"", location.path, ReasonFor(platform, status.error)};
  switch (status.fault) {
    case ConfigurationFault::kNotOpened:
      diagnostic.what = "cannot open configuration file " + file;
      if (location.unmappedDrive) diagnostic.reason = DriveAdvice(location.unmappedDrive);
      break;
    case ConfigurationFault::kNotRead:
      diagnostic.what = "cannot read configuration file " + file;
      break;
    default:
      diagnostic.what = "configuration file " + file + " is too short";
      diagnostic.reason = std::to_string(status.linesRead) + " lines, " +
                          std::to_string(kConfigurationLines) + " needed";
      break;
  }
  return diagnostic;
}

Diagnostic MemoryDiagnostic(int32_t areas, int64_t freeMemory) {
  const int64_t needed = static_cast<int64_t>(areas) * kBytesPerArea;
  return Diagnostic{"insufficient memory", "",
                    std::to_string(areas) + " file areas need " + std::to_string(needed) +
                        " bytes (" + std::to_string(kBytesPerArea) + " each), " +
                        std::to_string(freeMemory) + " bytes are free"};
}

Diagnostic NotLocatedDiagnostic(Platform& platform, std::string_view fileName,
                                std::string_view dosName, DosError error) {
  const NameLocation location = platform.Locate(dosName);
  Diagnostic diagnostic{std::string(fileName) + " could not be located", location.path,
                        ReasonFor(platform, error)};
  if (location.unmappedDrive) {
    diagnostic.path = std::string(dosName);
    diagnostic.reason = DriveAdvice(location.unmappedDrive);
  }
  return diagnostic;
}

Diagnostic AccessDiagnostic(Platform& platform, std::string_view fileName, std::string_view dosName,
                            DosError error) {
  Diagnostic diagnostic = NotLocatedDiagnostic(platform, fileName, dosName, error);
  diagnostic.what =
      "error " + std::to_string(error.number()) + " on accessing " + std::string(fileName);
  return diagnostic;
}

void NoteDateLayoutWarning(RunState& state, std::string_view makeWildName) {
  if (FindDateLayout(state.host.dateFormat) != nullptr) return;
  NoteDiagnostic(state, {"warning: unknown date layout \"" + state.host.dateFormat + "\" in " +
                             std::string(kHostFileName),
                         HostPathFor(state.platform, makeWildName),
                         "every date is left blank; known layouts: " + DateLayoutNames()});
}

void NoteScanWarnings(RunState& state, std::string_view databaseName, const ScanNotes& notes) {
  if (notes.outOfRangeRecords > 0) {
    NoteDiagnostic(state, {"warning: " + std::to_string(notes.outOfRangeRecords) + " records of " +
                               std::string(kDatabaseFileName) + " belong to no area",
                           HostPathFor(state.platform, databaseName),
                           "their area numbers lie outside 0 to " +
                               std::to_string(state.host.areaCount) + "; they are not counted"});
  }
  if (notes.recordsPresent < notes.recordsPromised) {
    NoteDiagnostic(state, {"warning: " + std::string(kDatabaseFileName) + " promises " +
                               std::to_string(notes.recordsPromised) + " records but holds " +
                               std::to_string(notes.recordsPresent),
                           HostPathFor(state.platform, databaseName),
                           "the scan ended at the end of the file (is the BBS rewriting it?)"});
  }
}

void NoteUnreadHeaderDirectoryWarning(RunState& state, std::string_view headerName,
                                      DosError error) {
  std::string directory = HostPathFor(state.platform, headerName);
  const size_t slash = directory.find_last_of('/');
  directory = slash == std::string::npos ? "." : directory.substr(0, std::max<size_t>(slash, 1));
  NoteDiagnostic(state, {"warning: cannot read the directory of the headers; old headers named in "
                         "another letter case may remain",
                         directory, ReasonFor(state.platform, error)});
}

}  // namespace korviden
