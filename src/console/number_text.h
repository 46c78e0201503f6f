// Whole numbers as the program writes them into its texts, on the screen
// and on standard output: a sign position, then the digits.
#pragma once

#include <cstdint>
#include <string>

namespace korviden {

/// A blank before a number that is not negative, "-" before a negative
/// one, then the digits: " 53", "-3".
std::string NumberText(int64_t value);

}  // namespace korviden
