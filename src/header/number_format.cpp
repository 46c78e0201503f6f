// Rounding and digit production for FormatNumber. Values that are not whole
// are rounded to the nearest whole number (halves away from zero) before
// anything else, so the separators follow the digits actually shown. NaN and
// the infinities have no digits and show as 0. Every finite double, however
// large, yields its exact decimal digits.
#include "header/number_format.h"

#include <charconv>
#include <cmath>
#include <cstddef>
#include <string>

namespace korviden {

namespace {

// The largest double has 309 digits before the point.
constexpr size_t kMaximumDigits = 320;

// The decimal digits of a whole, non-negative number; "0" for zero.
std::string WholeDigits(double whole) {
  char buffer[kMaximumDigits];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, whole, std::chars_format::fixed, 0);
  return std::string(buffer, result.ptr);
}

// Puts a comma in front of the last `tail` characters when the value reaches
// `threshold` and the width leaves room for the separator.
void InsertSeparator(std::string& s, double value, double threshold, bool widthAllows,
                     size_t tail) {
  if (value >= threshold && widthAllows && s.size() >= tail) {
    s.insert(s.end() - static_cast<std::ptrdiff_t>(tail), ',');
  }
}

}  // namespace

std::string FormatNumber(double value, int width) {
  if (width <= 0) return {};
  const double shown = std::isfinite(value) ? std::round(value) : 0.0;
  std::string s = WholeDigits(std::fabs(shown));
  const size_t size = static_cast<size_t>(width);
  if (s.size() < size) s.insert(0, size - s.size(), ' ');
  // Each step counts from the right end as the step before left it, so the
  // commas fall between groups of three; s is at least `width` long here.
  InsertSeparator(s, shown, 1e3, width > 4, 3);
  InsertSeparator(s, shown, 1e6, width > 8, 7);
  InsertSeparator(s, shown, 1e9, width > 12, 11);
  return s.substr(s.size() - size);
}

}  // namespace korviden
