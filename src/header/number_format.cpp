// Rounding and digit production for FormatNumber. Values that are not whole
// are rounded to the nearest whole number (halves away from zero) before
// anything else, so the separators follow the digits actually shown. NaN and
// the infinities have no digits and show as 0. Every finite double, however
// large, yields its exact decimal digits.
//
// The text is built from its right end: digits, a comma after each of the
// first groups of three the value and the width allow, then blanks, until
// the width is full. This is the same text as padding the digits to the
// width first and inserting the commas counted from the right, because a
// comma is only ever due between two digits.
#include "header/number_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace korviden {

namespace {

// The largest double has 309 digits before the point.
constexpr size_t kMaximumDigits = 320;

// Below 2^53 every whole double is exactly an integer of 64 bits, whose
// digits are far cheaper to produce than a double's.
constexpr double kExactIntegerLimit = 9007199254740992.0;

// The decimal digits of a whole, non-negative number into `buffer`; "0" for
// zero. Returns their count.
size_t WholeDigits(double whole, char (&buffer)[kMaximumDigits]) {
  const auto result =
      whole < kExactIntegerLimit
          ? std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(whole))
          : std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
  return static_cast<size_t>(result.ptr - buffer);
}

// Commas the value earns and the width has room for: after the thousands
// from 1,000 in widths over 4, the millions from 1,000,000 in widths over 8,
// the billions from 1,000,000,000 in widths over 12. Compared with the value
// itself, so a negative value never gets one.
int SeparatorCount(double shown, int width) {
  return (shown >= 1e3 && width > 4) + (shown >= 1e6 && width > 8) + (shown >= 1e9 && width > 12);
}

}  // namespace

void FormatNumberInto(double value, int width, char* out) {
  if (width <= 0) return;
  const double shown = std::isfinite(value) ? std::round(value) : 0.0;
  char digits[kMaximumDigits];
  size_t left = WholeDigits(std::fabs(shown), digits);
  int separators = SeparatorCount(shown, width);
  char* p = out + width;
  int inGroup = 0;
  while (p != out && left > 0) {
    if (inGroup == 3 && separators > 0) {
      *--p = ',';
      --separators;
      inGroup = 0;
    } else {
      *--p = digits[--left];
      ++inGroup;
    }
  }
  std::memset(out, ' ', static_cast<size_t>(p - out));
}

std::string FormatNumber(double value, int width) {
  if (width <= 0) return {};
  std::string text(static_cast<size_t>(width), ' ');
  FormatNumberInto(value, width, text.data());
  return text;
}

}  // namespace korviden
