#include "header/area_report.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "header/header_writer.h"
#include "platform/cp437.h"

namespace korviden {

std::string HeaderFileName(int n) {
  return std::to_string(n) + ".HDR";
}

std::string ShownTextUtf8(std::string_view cp437) {
  std::string text;
  text.reserve(cp437.size());
  for (const char c : cp437) {
    AppendCp437Glyph(text, static_cast<uint8_t>(ShownInHeader(c)), /*utf8=*/true);
  }
  return text;
}

std::string ShownFieldUtf8(std::string_view cp437) {
  std::string text = ShownTextUtf8(cp437);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// The tables add whole numbers in doubles, which hold every sum up to 2^53
// exactly; one beyond the 64-bit range is clamped.
int64_t WholeFigure(double figure) {
  if (std::isnan(figure)) return 0;
  if (figure <= -9.2e18) return INT64_MIN;
  if (figure >= 9.2e18) return INT64_MAX;
  return static_cast<int64_t>(std::llround(figure));
}

}  // namespace korviden
