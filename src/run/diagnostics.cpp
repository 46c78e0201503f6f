/*
 * Turns failures and oddities of a run into single lines for standard error. Functions that return
 * a Diagnostic leave it to the caller to keep or drop it, while the warning functions build one
 * and hand it to NoteDiagnostic, which appends the finished line to the text held in the RunState.
 * Nothing reaches standard error until WriteDiagnostics sends that text and empties it. Host paths
 * come from the platform's Locate and most reasons for a DOS error from ReasonFor, so a name or
 * error reads alike wherever it is reported.
 */
#include "run/diagnostics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>

#include "config/area_list.h"
#include "header/header_writer.h"
#include "header/host_date.h"
#include "host/area_records.h"
#include "host/file_database.h"
#include "run/command_line.h"

namespace korviden {

namespace {

// For failures without a system error behind them (or where the system's
// words would not help): what the DOS number means.
std::string MeaningOf(DosError error) {
  // The labels are computed from the named constants, so number() must stay usable in constant
  // expressions and no two of these constants may share a number, or the switch does not compile.
  switch (error.number()) {
    case kFileNotFound.number():
      return "file not found";
    case kPathNotFound.number():
      return "directory not found";
    case kSharingViolation.number():
      return "held or locked by another process";
    case kAccessDenied.number():
      return "access denied (not a plain file, or no permission)";
    case kDiskFull.number():
      return "disk full";
    case kReadPastEnd.number():
      return "the file is shorter than its fields";
    case kDeviceIoError.number():
      return "input/output error";
    case kTooManyFiles.number():
      return "no file handle left";
    case kBadFileName.number():
      return "a name the system cannot take";
    default:
      return "error " + std::to_string(error.number());
  }
}

std::string DriveAdvice(char drive) {
  // The parentheses matter: with braces this would be a string of two characters, the byte 1 and
  // the drive letter.
  const std::string letter(1, drive);
  return "drive " + letter + ": is not mapped; set KORVIDEN_DRIVE_" + letter +
         " to the directory that stands for it";
}

}  // namespace

// An empty path or reason goes together with its ": ", so a line without a path reads "korviden:
// what: reason" with no doubled colon.
std::string DiagnosticLine(const Diagnostic& diagnostic) {
  std::string text = "korviden: " + diagnostic.what;
  if (!diagnostic.path.empty()) text += ": " + diagnostic.path;
  if (!diagnostic.reason.empty()) text += ": " + diagnostic.reason;
  // Host files may hold anything: control bytes are shown in caret form
  // (NUL as ^@), so that the line stays one line and cannot drive a terminal.
  std::string line;
  for (const char c : text) {
    // Where char is signed, bytes from 128 up are negative and would pass the test for codes below
    // 32; the cast keeps code page 437 and UTF-8 text out of the caret form.
    const auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) {
      line += '^';
      // Flipping bit 64 gives the usual caret letter: 27 becomes "[" (91), 10 becomes "J" (74) and
      // 127 becomes "?" (63).
      line += static_cast<char>(code ^ 0x40);
    } else {
      line += c;
    }
  }
  // The line end is added after the loop, which would otherwise turn it into "^J".
  line += '\n';
  return line;
}

void NoteDiagnostic(RunState& state, const Diagnostic& diagnostic) {
  state.diagnostics += DiagnosticLine(diagnostic);
}

Diagnostic StdoutDiagnostic(Platform& platform, DosError error) {
  return {"cannot write to standard output", "", ReasonFor(platform, error)};
}

// May be called more than once in a run: each call writes just the lines noted since the last one.
// The check of standard output comes before the test for an empty text, so that its failure is
// reported even when nothing else was noted, and the flag in the state keeps a later call from
// repeating it.
void WriteDiagnostics(RunState& state) {
  if (state.console.StdoutError() && !state.stdoutFailureNoted) {
    state.stdoutFailureNoted = true;
    NoteDiagnostic(state, StdoutDiagnostic(state.platform, state.console.StdoutError()));
  }
  if (state.diagnostics.empty()) return;
  state.platform.WriteStderr(state.diagnostics);
  state.diagnostics.clear();
}

std::string HostPathFor(Platform& platform, std::string_view dosName) {
  return platform.Locate(dosName).path;
}

// The system's own words come first; the fixed table serves when the platform returns an empty
// description.
std::string ReasonFor(Platform& platform, DosError error) {
  std::string reason = platform.DescribeError(error);
  return reason.empty() ? MeaningOf(error) : reason;
}

Diagnostic CommandLineDiagnostic(std::string_view tail, ErrorCode code) {
  // The tail takes the place of the path, in quotes, so that blanks at its end and an empty tail
  // remain visible in the line.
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
  // Must follow the switch, which assigns the reason; the advice is appended to it and would be
  // overwritten if added earlier.
  AddCutNameAdvice(diagnostic, tail);
  return diagnostic;
}

void AddCutNameAdvice(Diagnostic& diagnostic, std::string_view tail) {
  const std::optional<CutName> cut = FindCutName(tail);
  if (!cut) return;
  std::string dosName = cut->name;
  // "/" begins a new argument but a backslash does not, so "CFG/MYLIST.CFG" is cut while
  // "CFG\MYLIST.CFG" stays whole.
  std::replace(dosName.begin(), dosName.end(), '/', '\\');
  diagnostic.reason += "; the name " + cut->name + " was cut at \"" + std::string(1, cut->cutAt) +
                       "\" into several arguments: ";
  // The whole name is searched, not just the character that cut it first. "A/B-C" is cut at "/",
  // but "A\B-C" would still be cut at "-", so the DOS spelling alone is no help there.
  if (cut->name.find_first_of("-+") == std::string::npos) {
    diagnostic.reason +=
        "write it the DOS way, " + dosName + " (a name holding \"-\" or \"+\" cannot be given)";
  } else {
    diagnostic.reason += "a name holding \"-\" or \"+\" cannot be given, not even the DOS way (" +
                         dosName + "); rename the file";
  }
}

Diagnostic ConfigurationDiagnostic(Platform& platform, std::string_view name,
                                   const ConfigurationStatus& status) {
  const std::string file(name);
  const NameLocation location = platform.Locate(name);
  // The reason from the DOS error is only a starting value: an unmapped drive and a short file
  // replace it below with something the user can act on.
  Diagnostic diagnostic{"", location.path, ReasonFor(platform, status.error)};
  switch (status.fault) {
    case ConfigurationFault::kNotOpened:
      diagnostic.what = "cannot open configuration file " + file;
      // The path is kept here, unlike in NotLocatedDiagnostic, because the DOS name with its drive
      // already stands in the first part of the line.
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
  // Widened before multiplying, so that a large number of areas cannot overflow 32 bits.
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
  // Without a mapping for the drive, the line shows the DOS name as it was looked for, and the
  // advice to set the variable takes the place of the error's own text.
  if (location.unmappedDrive) {
    diagnostic.path = std::string(dosName);
    diagnostic.reason = DriveAdvice(location.unmappedDrive);
  }
  return diagnostic;
}

Diagnostic AccessDiagnostic(Platform& platform, std::string_view fileName, std::string_view dosName,
                            DosError error) {
  // Borrows path and reason, including the advice for an unmapped drive, and then replaces only
  // the first part. A change to the path or reason in NotLocatedDiagnostic therefore shows here as
  // well.
  Diagnostic diagnostic = NotLocatedDiagnostic(platform, fileName, dosName, error);
  diagnostic.what =
      "error " + std::to_string(error.number()) + " on accessing " + std::string(fileName);
  return diagnostic;
}

namespace {

// What the yes/no line `number` switches when it is taken as "no".
std::string NoMeans(int number) {
  // The result is placed in the middle of the kNotYesOrNo warning. Another yes/no line needs its
  // own case here, or that warning will have nothing after "it is taken as N:".
  switch (number) {
    case kMarkedFilesLine:
      return "marked files are never named newest or most popular";
    case kFlaggedFilesLine:
      return "flagged files are never named newest or most popular";
    case kReplaceDescriptionsLine:
      return "no file description is replaced";
    default:
      return "";
  }
}

// The areas an odd item names as the area pass reads it.
std::string AreasNamedBy(std::string_view item) {
  const ItemBounds bounds = BoundsOf(item);
  // Bounds may be fractions, so they are rounded inwards and held within 1 to 32767. Bounds of 2.5
  // and 4.7 become areas 3 to 4; a lower bound of 40000 leaves first above last, which means no
  // area. The limits also keep the casts to int below in range.
  const double first = std::max(std::ceil(bounds.lo), 1.0);
  const double last = std::min(std::floor(bounds.hi), static_cast<double>(INT16_MAX));
  // A single number must itself be a whole area number: 2.5 rounds up to 3, differs from it and
  // names nothing, whereas a range starting at 2.5 does begin at area 3.
  if (bounds.single ? bounds.lo != first || first > last : first > last) {
    return "it names no area";
  }
  const std::string from = std::to_string(static_cast<int>(first));
  if (first == last) return "it is read as area " + from;
  return "it is read as areas " + from + " to " + std::to_string(static_cast<int>(last));
}

std::string NamesNoArea(const LineNote& note) {
  std::string reason = "it names no area";
  if (note.count > 1) reason += " (the list holds " + std::to_string(note.count) + " such items)";
  return reason;
}

// Where an item too high for any area lies: above the host's count, or, for
// a number no 16-bit area number reaches, beyond them all.
std::string AboveWhat(const LineNote& note) {
  // The order of the tests matters: a lower bound of 40000 is also above a host count of 50, but
  // the fixed limit is the better explanation, since no growth of the host could make the number
  // valid.
  if (BoundsOf(note.text).lo > INT16_MAX) {
    return "beyond any area number (the highest is " + std::to_string(INT16_MAX) + ")";
  }
  return "above the " + std::to_string(note.areaCount) + " areas of " +
         std::string(kHostInfoFileName);
}

// Builds only the wording. The path stays empty and the "warning: " prefix is missing until
// NoteConfigurationWarnings adds both, so a new case should leave them out.
Diagnostic ConfigurationWarning(const LineNote& note, const std::string& file) {
  const std::string line = "line " + std::to_string(note.line) + " of " + file;
  const std::string list = "the area list of " + line;
  switch (note.oddity) {
    case LineOddity::kTooLong:
      return {line + " is longer than " + std::to_string(kLongestLine) + " bytes", "",
              "the rest of the line was skipped"};
    case LineOddity::kNoSelectionKeyword:
      return {line + " begins with neither INCLUDE, EXCLUDE nor ALL (\"" + note.text + "\")", "",
              "every area gets a header"};
    case LineOddity::kListStartsInsideWord:
      return {list + " starts inside \"" + note.text + "\", at the line's 8th character", "",
              "the list is read from there; write the keyword in full at the start of the line"};
    // The braces are needed: without them the later case labels would jump past the initialisation
    // of `reason`, which C++ forbids.
    case LineOddity::kOddListItem: {
      std::string reason = AreasNamedBy(note.text);
      if (note.count > 1)
        reason += " (the list holds " + std::to_string(note.count) + " such items)";
      return {list + ": \"" + note.text + "\" is neither an area number nor a range", "", reason};
    }
    case LineOddity::kTooManyListItems:
      return {list + " holds " + std::to_string(note.count) + " items", "",
              "those after the " + std::to_string(kAreaListMaximum) + "th are ignored (" +
                  std::to_string(note.count - kAreaListMaximum) + ")"};
    case LineOddity::kNotYesOrNo:
      return {line + " is neither Y nor N (\"" + note.text + "\")", "",
              "it is taken as N: " + NoMeans(note.line) + " (has the file gained or lost a line?)"};
    case LineOddity::kReversedRange:
      return {list + ": \"" + note.text + "\" runs backwards", "", NamesNoArea(note)};
    case LineOddity::kAreaZero:
      return {list + ": \"" + note.text + "\" is area 0, which has no header", "",
              NamesNoArea(note)};
    case LineOddity::kAboveAreaCount:
      return {list + ": \"" + note.text + "\" lies " + AboveWhat(note), "", NamesNoArea(note)};
  }
  // Reached only for a value that has no case above. As the switch has no default, a compiler that
  // checks enumerations can point out a new LineOddity left unhandled.
  return {line, "", ""};
}

}  // namespace

void NoteConfigurationWarnings(RunState& state, std::string_view name,
                               const std::vector<LineNote>& notes) {
  const std::string file(name);
  for (const LineNote& note : notes) {
    // One line per note, in the order of the list; the text differs but the path is the same each
    // time, as all notes concern one file.
    Diagnostic diagnostic = ConfigurationWarning(note, file);
    diagnostic.what = "warning: " + diagnostic.what;
    diagnostic.path = HostPathFor(state.platform, name);
    NoteDiagnostic(state, diagnostic);
  }
}

void NoteDateLayoutWarning(RunState& state, std::string_view makeWildName) {
  // The lookup is the same question the warning is about: a null result means that no known layout
  // has this name, and any other result ends the function without a line.
  if (FindDateLayout(state.host.dateFormat) != nullptr) return;
  NoteDiagnostic(state, {"warning: unknown date layout \"" + state.host.dateFormat + "\" in " +
                             std::string(kHostInfoFileName),
                         HostPathFor(state.platform, makeWildName),
                         "every date is left blank; known layouts: " + DateLayoutNames()});
}

namespace {

std::string OutOfRangeReason(int areaCount) {
  const std::string count = std::to_string(areaCount);
  // A negative count cannot be shown as a range: -1 would read "outside 0 to -1", so the count
  // itself is named as the cause.
  if (areaCount < 0) {
    return std::string(kHostInfoFileName) + " gives the area count as " + count +
           ", so no record belongs to an area; they are not counted";
  }
  return "their area numbers lie outside 0 to " + count + "; they are not counted";
}

}  // namespace

// The checks are independent, so one scan can yield several lines, such as records outside the
// areas in a file that also ended early. With 1200 records promised and 1150 present, the last
// check reports both numbers.
void NoteScanWarnings(RunState& state, std::string_view databaseName, const ScanNotes& notes) {
  if (notes.outOfRangeRecords > 0) {
    NoteDiagnostic(
        state, {"warning: " + std::to_string(notes.outOfRangeRecords) + " records of " +
                    std::string(kDatabaseFileName) + " belong to no area",
                HostPathFor(state.platform, databaseName), OutOfRangeReason(state.host.areaCount)});
  }
  if (notes.recordsPromised == 0) {  // a file that promises more has its own warning
    NoteDiagnostic(state, {"warning: " + std::string(kDatabaseFileName) + " holds no file record",
                           HostPathFor(state.platform, databaseName),
                           "every area's old header is deleted and none is written"});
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
  // The directory part of the location is shown, not the header's own path, because reading the
  // directory is what failed.
  NoteDiagnostic(state,
                 {"warning: cannot read the directory of the headers; old headers named in "
                  "another letter case may remain",
                  state.platform.Locate(headerName).directory, ReasonFor(state.platform, error)});
}

void NoteUndeletedFileWarning(RunState& state, std::string_view name, DosError error) {
  // The comparison is exact, letter case included, so a temporary header is recognised only when
  // its name ends just as the constant spells it.
  const bool leftover = name.ends_with(kTemporaryHeaderExtension);
  NoteDiagnostic(state, {"warning: cannot delete " +
                             std::string(leftover ? "the unfinished header " : "the old header ") +
                             std::string(name),
                         HostPathFor(state.platform, name), ReasonFor(state.platform, error)});
}

// The count decides the wording: 0 gives no line, 1 names the single area, and 3 with a first area
// of 48 gives "3 headers have a blank title, the first of area 48".
void NoteAreaRecordWarning(RunState& state, std::string_view areaFileName, int32_t headers,
                           int32_t firstArea) {
  if (headers == 0) return;
  const std::string first = std::to_string(firstArea);
  std::string what = "warning: " + std::string(kAreaFileName) + " holds fewer records than the " +
                     std::to_string(state.host.areaCount) + " areas of " +
                     std::string(kHostInfoFileName);
  NoteDiagnostic(state,
                 {what, HostPathFor(state.platform, areaFileName),
                  headers == 1 ? "the header of area " + first + " has a blank title"
                               : std::to_string(headers) +
                                     " headers have a blank title, the first of area " + first});
}

}  // namespace korviden
