#include "run/outputs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "header/json_document.h"
#include "header/web_page.h"
#include "platform/ascii.h"
#include "platform/opened_file.h"
#include "run/diagnostics.h"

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

void CheckOutputPath(RunState& state, std::string_view option, const std::string& path,
                     OutputPlace* place) {
  if (DosError error = state.platform.InspectOutputPath(path, place)) {
    OutputExit(state, option, path, ReasonFor(state.platform, error));
  }
  // Renamed over, a device or FIFO would be replaced by a file.
  if (place->exists && !place->plainFile) {
    OutputExit(state, option, path, "that is not a plain file; name another");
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

AreaReport ReportOf(const RunState& state, int16_t n) {
  const AreaOutline& outline = state.outlines[n - 1];
  AreaReport report;
  report.number = n;
  report.name = outline.Name();
  report.selected = outline.selected;
  report.headerWritten = outline.headerWritten;
  report.totals = &state.areas.totals[n];
  report.popularFile = &state.areas.popularFile[n];
  report.newestFile = &state.areas.newestFile[n];
  return report;
}

void WriteJson(RunState& state, const std::function<void()>& betweenAreas) {
  OutputFile file(state, kJsonOption, state.jsonPlace);
  file.Write(JsonOpening(FiguresOf(state)));
  for (int32_t n = 1; n <= state.host.areaCount; ++n) {
    file.Write(JsonArea(ReportOf(state, static_cast<int16_t>(n)), n == 1));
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
  for (int32_t n = 1; n <= state.host.areaCount; ++n) {
    file.Write(PageRow(ReportOf(state, static_cast<int16_t>(n))));
    betweenAreas();
  }
  file.Write(PageMiddle());
  HeaderBytes bytes;
  for (int32_t n = 1; n <= state.host.areaCount; ++n) {
    AreaReport report = ReportOf(state, static_cast<int16_t>(n));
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

void NoteAreaForOutputs(RunState& state, int16_t n, std::string_view name, bool selected,
                        bool headerWritten) {
  if (!state.outputs.any()) return;
  if (state.outlines.size() < static_cast<size_t>(n)) state.outlines.resize(n);
  AreaOutline& outline = state.outlines[n - 1];
  outline.nameLength = static_cast<uint8_t>(std::min(name.size(), kAreaNameLength));
  std::memcpy(outline.name, name.data(), outline.nameLength);
  outline.selected = selected;
  outline.headerWritten = headerWritten;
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
