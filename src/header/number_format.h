// Whole numbers as right-aligned texts of a fixed width with commas between
// digit groups where the width leaves room; a number too long for its width
// loses its leftmost characters. The result is always exactly `width` long.
#pragma once

#include <string>

namespace korviden {

/// The text of `value` in `width` characters (the empty text for width <= 0).
/// A fraction is first rounded to the nearest whole number, halves away from
/// zero; NaN and the infinities show as 0.
std::string FormatNumber(double value, int width);

}  // namespace korviden
