// Assertions on the text screen shared by the painting tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console/palette.h"
#include "console/text_screen.h"

namespace korviden {

/// The characters of row `row`, columns `first` to `last`.
inline std::string Text(const TextScreen& screen, int row, int first, int last) {
  std::string text;
  for (int column = first; column <= last; ++column)
    text += static_cast<char>(screen.CharAt(row, column));
  return text;
}

/// `count` copies of the character `ch`.
inline std::string Cells(int ch, int count) {
  return std::string(count, static_cast<char>(ch));
}

// The cells from `column` on hold `text`, all in `colors`.
inline testing::AssertionResult Painted(const TextScreen& screen, int row, int column,
                                        std::string_view text, ColorPair colors) {
  const int last = column + static_cast<int>(text.size()) - 1;
  if (Text(screen, row, column, last) != text) {
    return testing::AssertionFailure() << "row " << row << " from column " << column << " reads \""
                                       << Text(screen, row, column, last) << "\"";
  }
  for (int c = column; c <= last; ++c) {
    const ScreenCell& cell = screen.CellAt(row, c);
    if (cell.fg != colors.fg || cell.bg != colors.bg) {
      return testing::AssertionFailure() << "row " << row << ", column " << c << " is "
                                         << int(cell.fg) << " on " << int(cell.bg);
    }
  }
  return testing::AssertionSuccess();
}

}  // namespace korviden
