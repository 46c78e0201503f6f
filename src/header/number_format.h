// Whole numbers as right-aligned texts of a fixed width with commas between
// digit groups where the width leaves room; a number too long for its width
// loses its leftmost characters. The result is always exactly `width` long.
//
// A negative number shows no sign: its digits are those of its absolute
// value, and it never gets a comma (the thresholds of 1,000, 1,000,000 and
// 1,000,000,000 are compared with the value itself), so -1234567 in width 13
// is six blanks and "1234567".
#pragma once

#include <string>

namespace korviden {

/// The text of `value` in `width` characters (the empty text for width <= 0).
/// A fraction is first rounded to the nearest whole number, halves away from
/// zero; NaN and the infinities show as 0.
std::string FormatNumber(double value, int width);

/// Writes the text of FormatNumber(value, width) to out[0] to out[width - 1]
/// (nothing for width <= 0), for lines built in place.
void FormatNumberInto(double value, int width, char* out);

}  // namespace korviden
