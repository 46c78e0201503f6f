#include "header/json_document.h"

#include <nlohmann/json.hpp>

#include "header/host_date.h"
#include "identity.h"

namespace korviden {

namespace {

// Keys in the documented order.
using Json = nlohmann::ordered_json;

// Every text is made valid UTF-8 before it gets here; a fault would throw
// rather than write a broken document.
std::string Dumped(const Json& value, int indent = -1) {
  return value.dump(indent, ' ', /*ensure_ascii=*/false);
}

Json FileObject(const FileSummary* file) {
  // A summary never filled names no file.
  if (file == nullptr || file->fileName[0] == '\0') return nullptr;
  return Json{
      {"name", ShownFieldUtf8(std::string_view(file->fileName, kFileNameLength))},
      {"size", file->fileSize},
      {"date", IsoHostDate(file->fileDate)},
      {"downloads", file->downloadCount},
      {"last_access", IsoHostDate(file->lastAccessDate)},
      {"description", ShownFieldUtf8(std::string_view(file->description, kDescriptionLength))},
  };
}

Json NoHeaderReason(const AreaReport& area) {
  if (area.headerWritten) return nullptr;
  return area.selected ? "no-files" : "not-selected";
}

}  // namespace

// The opening is the head object without its closing brace, so that the
// areas follow as its last member.
std::string JsonOpening(const RunFigures& run) {
  const Json head = {
      {"format", "korviden-areas"},
      {"format_version", kJsonFormatVersion},
      {"program_version", std::string(kProgramVersion)},
      {"bbs_directory", ShownTextUtf8(run.bbsDirectory)},
      {"totals", {{"files", run.totalFiles}, {"bytes", WholeFigure(run.totalBytes)}}},
  };
  std::string text = Dumped(head, 2);
  text.erase(text.rfind('}'));
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  text += ",\n  \"areas\": [";
  return text;
}

std::string JsonArea(const AreaReport& area, bool first) {
  const AreaTotals noTotals;
  const AreaTotals& totals = area.totals ? *area.totals : noTotals;
  // A header whose area has no most-downloaded file is the short one,
  // which names no file.
  const bool namesFiles =
      area.headerWritten && area.popularFile != nullptr && area.popularFile->fileName[0] != '\0';
  const Json object = {
      {"number", area.number},
      {"name", ShownFieldUtf8(area.name)},
      {"selected", area.selected},
      {"header", area.headerWritten ? Json(HeaderFileName(area.number)) : Json(nullptr)},
      {"no_header", NoHeaderReason(area)},
      {"files", WholeFigure(totals.fileCount)},
      {"bytes", WholeFigure(totals.byteTotal)},
      {"most_downloaded", namesFiles ? FileObject(area.popularFile) : Json(nullptr)},
      {"newest", namesFiles ? FileObject(area.newestFile) : Json(nullptr)},
  };
  return (first ? "\n    " : ",\n    ") + Dumped(object);
}

std::string JsonClosing() {
  return "\n  ]\n}\n";
}

}  // namespace korviden
