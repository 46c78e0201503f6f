#include "run/outputs.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "config/area_list.h"
#include "header/json_document.h"
#include "header/web_page.h"
#include "host/area_records.h"
#include "host/file_database.h"
#include "host/host_info.h"
#include "platform/ascii.h"
#include "platform/opened_file.h"
#include "run/diagnostics.h"
#include "run/error_exits.h"

namespace korviden {

namespace {

constexpr std::string_view kJsonOption = "--json";
constexpr std::string_view kHtmlOption = "--html";

// The name an output is written under until it is whole.
std::string TemporaryPath(const OutputPlace& place) {
  return place.path + ".tmp";
}

[[noreturn]] void OutputExit(RunState& state, std::string_view option, std::string_view path,
                             std::string reason) {
  NoteDiagnostic(state, {"cannot write the " + std::string(option) + " file", std::string(path),
                         std::move(reason)});
  throw ProgramExit{kExitFailure};
}

// The area whose header or header in the making `name` is ("2.hdr",
// "2.HD$"), or 0.
int HeaderAreaOf(std::string_view name) {
  const std::string upper = AsciiUpper(name);
  const size_t dot = upper.find('.');
  if (dot == std::string::npos || dot == 0 || dot > 5 || upper[0] == '0') return 0;
  const std::string_view extension = std::string_view(upper).substr(dot);
  if (extension != ".HDR" && extension != kTemporaryHeaderExtension) return 0;
  int area = 0;
  for (size_t i = 0; i < dot; ++i) {
    if (upper[i] < '0' || upper[i] > '9') return 0;
    area = area * 10 + (upper[i] - '0');
  }
  return area;
}

// The files the run reads, which it never writes: the one `place` names
// when it is one of them, else empty.
std::string ReadFileAt(RunState& state, const OutputPlace& place) {
  if (!place.exists) return std::string();
  const std::pair<std::string_view, std::string> inputs[] = {
      {"the configuration file", state.settings.configFileName},
      {kHostInfoFileName, HostInfoPath(state.settings.bbsDirectory)},
      {kAreaFileName, AreaFilePath(state.settings.bbsDirectory)},
      {kDatabaseFileName, DatabasePath(state.host.fileDbDirectory)},
  };
  for (const auto& [what, dosName] : inputs) {
    OutputPlace input;
    if (state.platform.InspectOutputPath(state.platform.Locate(dosName).path, &input)) continue;
    if (input.exists && input.file == place.file) return std::string(what);
  }
  return std::string();
}

void CheckOutputPath(RunState& state, std::string_view option, const std::string& path,
                     OutputPlace* place) {
  if (DosError error = state.platform.InspectOutputPath(path, place)) {
    OutputExit(state, option, path, ReasonFor(state.platform, error));
  }
  // Renamed over, a device or FIFO would be replaced by a file.
  if (place->exists && !place->plainFile) {
    OutputExit(state, option, path, "that is not a plain file; name another");
  }
  if (const std::string input = ReadFileAt(state, *place); !input.empty()) {
    OutputExit(state, option, path, "that is " + input + ", which is only read; name another file");
  }
  const int area = HeaderAreaOf(place->name);
  if (place->inCurrentDirectory && area >= 1 && area <= state.host.areaCount) {
    OutputExit(state, option, path,
               "that is a header's name (area " + std::to_string(area) + "); name another file");
  }
}

bool SameFile(const OutputPlace& a, const OutputPlace& b) {
  if (a.exists && b.exists) return a.file == b.file;
  return a.directory == b.directory && a.name == b.name;
}

// One output file in the making: made under its temporary name, written
// piece by piece, put in place once whole. Any way out before that
// removes the temporary file (CloseAllFiles at the end of the run).
class OutputFile {
 public:
  OutputFile(RunState& state, std::string_view option, const OutputPlace& place)
      : state_(state), option_(option), place_(place), temporary_(TemporaryPath(place)) {
    if (DosError error = state.platform.CreateTemporaryAt(temporary_, &file_)) Fail(error);
  }
  void Write(const std::string& piece) {
    if (DosError error = state_.platform.Write(file_, piece)) Fail(error);
  }
  void PutInPlace() {
    if (DosError error = state_.platform.Close(file_)) Fail(error);
    if (DosError error = state_.platform.PutInPlaceAt(temporary_, place_.path)) Fail(error);
  }

 private:
  [[noreturn]] void Fail(DosError error) {
    OutputExit(state_, option_, place_.path, ReasonFor(state_.platform, error));
  }

  RunState& state_;
  std::string_view option_;
  const OutputPlace& place_;
  std::string temporary_;
  FileId file_ = 0;
};

RunFigures FiguresOf(const RunState& state) {
  return {state.settings.bbsDirectory, state.host.areaCount, state.grand.totalFiles,
          state.grand.totalBytes};
}

// The areas in order, as the area pass saw them: the selection and the
// tables decide which got a header, and the names are read again from
// the file-area table, a block of records at a time, so that the outputs
// keep nothing per area beyond the tables.
class AreaReports {
 public:
  explicit AreaReports(RunState& state) : state_(state) {
    if (DosError error = OpenAreaFile(state.platform, state.settings.bbsDirectory, &file_)) {
      Fail(error);
    }
  }
  // Read only: nothing is lost when its close fails, and a run that is
  // ending already closes it with every other file.
  ~AreaReports() {
    try {
      state_.platform.Close(file_);
    } catch (...) {
    }
  }
  AreaReports(const AreaReports&) = delete;
  AreaReports& operator=(const AreaReports&) = delete;

  AreaReport Of(int16_t n) {
    if (DosError error = ReadAreaName(state_.platform, file_, n, &name_, &names_)) Fail(error);
    AreaReport report;
    report.number = n;
    report.name = name_;
    report.selected =
        IsAreaSelected(n, state_.settings.selectionMode, state_.settings.selectionList);
    report.headerWritten = report.selected && state_.areas.totals[n].hasFiles;
    report.totals = &state_.areas.totals[n];
    report.popularFile = &state_.areas.popularFile[n];
    report.newestFile = &state_.areas.newestFile[n];
    return report;
  }

 private:
  [[noreturn]] void Fail(DosError error) {
    FileAccessErrorExit(state_, kAreaFileName, AreaFilePath(state_.settings.bbsDirectory), error);
  }

  RunState& state_;
  FileId file_ = 0;
  AreaNameBlock names_;
  std::string name_;
};

void WriteJson(RunState& state, const std::function<void()>& betweenAreas) {
  OutputFile file(state, kJsonOption, state.jsonPlace);
  AreaReports areas(state);
  file.Write(JsonOpening(FiguresOf(state)));
  for (int32_t n = 1; n <= state.host.areaCount; ++n) {
    file.Write(JsonArea(areas.Of(static_cast<int16_t>(n)), n == 1));
    betweenAreas();
  }
  file.Write(JsonClosing());
  file.PutInPlace();
}

// The table first, then the headers, composed again from the tables as
// the area pass wrote them.
void WritePage(RunState& state, const std::function<void()>& betweenAreas) {
  OutputFile file(state, kHtmlOption, state.htmlPlace);
  file.Write(PageOpening(FiguresOf(state)));
  {
    AreaReports areas(state);
    for (int32_t n = 1; n <= state.host.areaCount; ++n) {
      file.Write(PageRow(areas.Of(static_cast<int16_t>(n))));
      betweenAreas();
    }
  }
  file.Write(PageMiddle());
  AreaReports areas(state);
  HeaderBytes bytes;
  for (int32_t n = 1; n <= state.host.areaCount; ++n) {
    AreaReport report = areas.Of(static_cast<int16_t>(n));
    if (!report.headerWritten) continue;
    const HeaderInput input = AreaHeaderInput(state, report.number, report.name);
    report.headerBytes =
        std::string_view(bytes.data(), ComposeAreaHeaderInto(input, state.settings, bytes));
    file.Write(PageHeader(report));
    betweenAreas();
  }
  file.Write(PageClosing());
  file.PutInPlace();
}

}  // namespace

void CheckOutputPaths(RunState& state) {
  if (!state.outputs.jsonPath.empty()) {
    CheckOutputPath(state, kJsonOption, state.outputs.jsonPath, &state.jsonPlace);
  }
  if (!state.outputs.htmlPath.empty()) {
    CheckOutputPath(state, kHtmlOption, state.outputs.htmlPath, &state.htmlPlace);
  }
  if (!state.outputs.jsonPath.empty() && !state.outputs.htmlPath.empty() &&
      SameFile(state.jsonPlace, state.htmlPlace)) {
    OutputExit(state, kHtmlOption, state.outputs.htmlPath,
               "the --json file is the same file; name another");
  }
}

void WriteOutputs(RunState& state, const std::function<void()>& betweenAreas) {
  if (!state.outputs.jsonPath.empty()) WriteJson(state, betweenAreas);
  if (!state.outputs.htmlPath.empty()) WritePage(state, betweenAreas);
}

HeaderInput AreaHeaderInput(const RunState& state, int16_t n, std::string_view name) {
  HeaderInput input;
  input.area = n;
  input.areaName = name;
  input.totalFiles = state.grand.totalFiles;
  input.totalBytes = state.grand.totalBytes;
  input.dateFormat = state.host.dateFormat;
  input.totals = &state.areas.totals[n];
  input.popularFile = &state.areas.popularFile[n];
  input.newestFile = &state.areas.newestFile[n];
  return input;
}

}  // namespace korviden
