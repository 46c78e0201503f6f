// The lines the program writes to standard error, for a sysop who reads them
// later (from cron, say): each says what failed, where, and why, in the form
// "korviden: <what>: <path>: <reason>". They never go to standard output or
// onto the screen; the run keeps them and writes them once the terminal has
// been given back, so that a painted screen cannot hide them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/run_settings.h"
#include "host/file_database.h"
#include "platform/platform.h"
#include "run/error_code.h"
#include "run/run_state.h"

namespace korviden {

/// One line for standard error, in parts; an empty path is left out.
struct Diagnostic {
  std::string what;
  std::string path;
  std::string reason;
};

/// "korviden: <what>: <path>: <reason>" with its line end.
std::string DiagnosticLine(const Diagnostic& diagnostic);

/// Keeps a line for standard error.
void NoteDiagnostic(RunState& state, const Diagnostic& diagnostic);

/// Writes the lines kept so far to standard error and forgets them; a
/// failure to write standard output is named among them, once.
void WriteDiagnostics(RunState& state);

/// Standard output could not be written (a reader that has gone away is no
/// failure: the platform does not report it).
Diagnostic StdoutDiagnostic(Platform& platform, DosError error);

/// Where a DOS name lies on this machine, for the path part of a line.
std::string HostPathFor(Platform& platform, std::string_view dosName);

/// The system's reason for `error`, or what its DOS number means.
std::string ReasonFor(Platform& platform, DosError error);

/// What is wrong with the command line `tail` for `code`.
Diagnostic CommandLineDiagnostic(std::string_view tail, ErrorCode code);

/// When the splitting of `tail` cut a name in pieces, says so at the end of
/// the reason of `diagnostic`, with the name as it can be given.
void AddCutNameAdvice(Diagnostic& diagnostic, std::string_view tail);

/// Why the configuration file `name` could not be read.
Diagnostic ConfigurationDiagnostic(Platform& platform, std::string_view name,
                                   const ConfigurationStatus& status);

/// Why `areas` areas do not fit into `freeMemory` bytes.
Diagnostic MemoryDiagnostic(int32_t areas, int64_t freeMemory);

/// A host file that could not be opened at all: `fileName` is its bare
/// name, `dosName` the name it was looked for under.
Diagnostic NotLocatedDiagnostic(Platform& platform, std::string_view fileName,
                                std::string_view dosName, DosError error);

/// A failed access to a file: the DOS error number with the system's reason.
Diagnostic AccessDiagnostic(Platform& platform, std::string_view fileName, std::string_view dosName,
                            DosError error);

/// The warnings of a run that goes on: lines of the configuration file
/// `name` that are plainly not what was meant, a date layout the header
/// writer does not know, and what the scan of the file database found amiss.
void NoteConfigurationWarnings(RunState& state, std::string_view name,
                               const std::vector<LineNote>& notes);
void NoteDateLayoutWarning(RunState& state, std::string_view makeWildName);
void NoteScanWarnings(RunState& state, std::string_view databaseName, const ScanNotes& notes);
/// The directory of the header `headerName` could not be read while its
/// old header was deleted (`error`, the error of reading it): old headers
/// named in another letter case may remain there.
void NoteUnreadHeaderDirectoryWarning(RunState& state, std::string_view headerName, DosError error);

/// An old file of the header directory, `name` (an old header or a header
/// left in the making), that could not be deleted for `error`: the run goes
/// on, and the file stays where the file-list generator may find it.
void NoteUndeletedFileWarning(RunState& state, std::string_view name, DosError error);

/// After the area pass: `headers` headers were written for areas that the
/// file-area table `areaFileName` holds no record for, the first of area
/// `firstArea`.
void NoteAreaRecordWarning(RunState& state, std::string_view areaFileName, int32_t headers,
                           int32_t firstArea);

}  // namespace korviden
