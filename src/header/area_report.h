// One file area as the outputs beside the headers report it (the JSON
// document and the web page), and the figures of the whole run they open
// with; and the BBS's text as those outputs show it, decoded from code
// page 437 to UTF-8 the way the headers show it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/file_database.h"

namespace korviden {

/// The figures of the whole run.
struct RunFigures {
  std::string_view bbsDirectory;  ///< as configured, code page 437
  int32_t areaCount = 0;
  int32_t totalFiles = 0;
  double totalBytes = 0;
};

/// One area, 1 to N.
struct AreaReport {
  int16_t number = 0;
  std::string_view name;  ///< as stored, code page 437
  bool selected = false;
  bool headerWritten = false;  ///< its header, HeaderFileName(number), was written
  const AreaTotals* totals = nullptr;
  const FileSummary* popularFile = nullptr;
  const FileSummary* newestFile = nullptr;
  std::string_view headerBytes;  ///< the header as written (lines ending in CR LF), or empty
};

/// The header file's name of area `n`: "12.HDR".
std::string HeaderFileName(int n);

/// Text of the BBS in UTF-8, every code as a code page 437 screen shows it
/// (1 to 31 and 127 as their glyphs: "☺", "⌂"), but NUL, LF, CR and the
/// DOS end-of-file mark as blanks, as a header shows them.
std::string ShownTextUtf8(std::string_view cp437);

/// The same with the blanks at the end left out (the padding of a field).
std::string ShownFieldUtf8(std::string_view cp437);

/// A figure of the tables (counted files, summed sizes) as the whole
/// number it holds.
int64_t WholeFigure(double figure);

}  // namespace korviden
