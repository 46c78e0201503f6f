// The header file of one file area: a framed block of 79-column lines, each
// ending in CR LF, with the area name, its files and bytes beside the BBS's
// totals, and its most-downloaded and newest file. Another program includes
// these files, so their bytes are fixed to the last column.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "config/run_settings.h"
#include "host/file_database.h"
#include "identity.h"
#include "platform/platform.h"

namespace korviden {

/// Everything a header is made from.
struct HeaderInput {
  int16_t area = 0;
  std::string_view areaName;  ///< 0 to 30 characters as stored
  int32_t totalFiles = 0;
  double totalBytes = 0;
  std::string_view dateFormat;
  const AreaTotals* totals = nullptr;
  const FileSummary* popularFile = nullptr;
  const FileSummary* newestFile = nullptr;
};

/// The lines of the header, each 79 characters, without line ends: 16 lines,
/// or 6 when the area has no eligible file.
std::vector<std::string> ComposeAreaHeader(const HeaderInput& input, const RunSettings& settings);

/// Bytes of one header line in the file: 79 characters, then CR LF.
inline constexpr size_t kHeaderLineBytes = 81;

/// Room for the longest header, 16 lines with their line ends.
using HeaderBytes = std::array<char, 16 * kHeaderLineBytes>;

/// The bytes of the header file, the lines of ComposeAreaHeader each followed
/// by CR LF, written to the front of `bytes`; returns how many there are
/// (16 or 6 times kHeaderLineBytes). Allocates nothing.
size_t ComposeAreaHeaderInto(const HeaderInput& input, const RunSettings& settings,
                             HeaderBytes& bytes);

/// A stored character as a header shows it: NUL, line feed, carriage return
/// and the DOS end-of-file mark, which would break the file's lines, as
/// blanks; every other code as itself.
char ShownInHeader(char c);

/// The two description halves of a file section, 38 characters each.
struct DescriptionHalves {
  std::string h1, h2;
};
DescriptionHalves SplitDescription(std::string_view description75);

/// The extension of a header in the making: "12.HDR" is written as "12.HD$"
/// and renamed once whole. A DOS name, matched by no mask of the headers'
/// names (*.HDR, ?.HDR, ...), and this program's own.
inline constexpr std::string_view kTemporaryHeaderExtension = ".HD$";

/// The name a header is written under until it is whole: "12.HDR" gives "12.HD$".
std::string TemporaryHeaderName(std::string_view headerFileName);

/// Writes the header in the current directory under its temporary name,
/// line by line, calling `betweenLines` between lines and once more when the
/// file is whole and closed, then puts it in place of `headerFileName` (an
/// old file of that name is replaced at once). A file of that name that
/// holds exactly these bytes (Platform::HoldsExactly) is kept as it is
/// instead, and only a leftover temporary file goes. A header is whole or
/// absent: on failure the temporary file is removed, the old header stays as
/// it was, and the first error is returned, with the name of the file it
/// concerns in `*failedName` (the temporary name, or `headerFileName` when
/// the rename failed); when `betweenLines` ends the run by throwing, the
/// temporary file is removed on the way out.
DosError WriteAreaHeader(Platform& platform, const HeaderInput& input,
                         std::string_view headerFileName, const RunSettings& settings,
                         const std::function<void()>& betweenLines,
                         std::string* failedName = nullptr);

}  // namespace korviden
