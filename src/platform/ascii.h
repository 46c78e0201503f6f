// ASCII capitals, the one case rule of the program: DOS upper-cases a to z
// and leaves every other code, code page 437's letters included, as it is.
#pragma once

#include <string>
#include <string_view>

namespace korviden {

/// `c` with a to z turned into A to Z.
constexpr char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

/// `text` with a to z turned into A to Z.
inline std::string AsciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = AsciiUpper(c);
  return upper;
}

}  // namespace korviden
