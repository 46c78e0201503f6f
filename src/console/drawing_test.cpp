/*
 * Tests the drawing helpers on a real text screen and the field helpers on plain strings. The box
 * and shadow tests copy the screen before drawing and then compare cells both inside and outside
 * the target area, so a stray write fails as surely as a missing one.
 */
#include "console/drawing.h"

#include <gtest/gtest.h>

#include <string>

#include "console/screen_assertions.h"

namespace korviden {
namespace {

// A screen whose every cell differs from its neighbours, so that a cell
// painted or left alone by mistake shows.
TextScreen Patterned() {
  TextScreen screen;
  // Colours that differ from the box colours used below, so an unpainted cell shows by its colours
  // too.
  screen.SetColors(14, 4);
  for (int row = 1; row <= kScreenRows; ++row) {
    std::string line;
    for (int column = 1; column <= kScreenColumns; ++column)
      line += static_cast<char>('!' + (row * 7 + column) % 90);
    WriteAt(screen, row, 1, line);
  }
  return screen;
}

TEST(DrawBoxTest, FramesTheBoxBlanksItsInsideAndNothingElse) {
  // The expected rows are spelled out as code page 437 bytes rather than built from FrameLines, so
  // a wrong or swapped frame character is caught.
  struct Case {
    const char* what;
    FrameLines lines;
    std::string top, side, bottom;
  } const cases[] = {
      {"double", kDoubleLines, "\xC9\xCD\xCD\xCD\xBB", "\xBA   \xBA", "\xC8\xCD\xCD\xCD\xBC"},
      {"single", kSingleLines, "\xDA\xC4\xC4\xC4\xBF", "\xB3   \xB3", "\xC0\xC4\xC4\xC4\xD9"},
  };
  const ColorPair colors{10, 1};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TextScreen screen = Patterned();
    const TextScreen before = screen;
    // Two inside rows and three inside columns put the bottom at 4 + 2 + 1 = 7 and the right side
    // at 6 + 3 + 1 = 10.
    const Box box{.top = 4, .left = 6, .insideRows = 2, .insideColumns = 3, .lines = c.lines};
    EXPECT_EQ(box.Bottom(), 7);
    EXPECT_EQ(box.Right(), 10);
    DrawBox(screen, box, colors);
    EXPECT_TRUE(Painted(screen, 4, 6, c.top, colors));
    EXPECT_TRUE(Painted(screen, 5, 6, c.side, colors));
    EXPECT_TRUE(Painted(screen, 6, 6, c.side, colors));
    EXPECT_TRUE(Painted(screen, 7, 6, c.bottom, colors));
    for (int row = 1; row <= kScreenRows; ++row) {
      for (int column = 1; column <= kScreenColumns; ++column) {
        // The box itself was compared above; every other cell must be unchanged in character and
        // colours.
        if (row >= 4 && row <= 7 && column >= 6 && column <= 10) continue;
        EXPECT_EQ(screen.CellAt(row, column), before.CellAt(row, column)) << row << "," << column;
      }
    }
  }
}

TEST(CastShadowTest, KeepsCharactersAndDarkensOnlyTheGivenCells) {
  const ScreenPalette p = ChoosePalette(false);
  TextScreen screen;
  screen.SetColors(14, 4);
  screen.MoveTo(5, 1);
  // The last two characters lie above 127, to show that such codes survive being read and
  // rewritten. The shadow ends at column 11, between them, so column 12 must stay as it was.
  screen.WriteText("abcdefghij\xB0\xDB");
  const TextScreen before = screen;
  CastShadow(screen, p, 5, 3, 11);
  EXPECT_TRUE(Painted(screen, 5, 3, "cdefghij\xB0", p.ShadowColors));
  for (int column : {1, 2, 12}) EXPECT_EQ(screen.CellAt(5, column), before.CellAt(5, column));
  EXPECT_EQ(screen.CellAt(4, 3), before.CellAt(4, 3));
  EXPECT_EQ(screen.CellAt(6, 3), before.CellAt(6, 3));
}

TEST(CastShadowTest, OfABoxFallsOneRowLowerAndTwoColumnsFurtherRight) {
  const ScreenPalette p = ChoosePalette(false);
  TextScreen screen = Patterned();
  const TextScreen before = screen;
  CastShadow(screen, p, Box{.top = 4, .left = 6, .insideRows = 2, .insideColumns = 3});
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const bool shadow = (row >= 5 && row <= 8 && (column == 11 || column == 12)) ||
                          (row == 8 && column >= 8 && column <= 12);
      // Starts from the old cell and replaces only the colours, because a shadow keeps the
      // character beneath it.
      ScreenCell expected = before.CellAt(row, column);
      if (shadow) {
        expected.fg = static_cast<uint8_t>(p.ShadowColors.fg);
        expected.bg = static_cast<uint8_t>(p.ShadowColors.bg);
      }
      EXPECT_EQ(screen.CellAt(row, column), expected) << row << "," << column;
    }
  }
}

TEST(FieldTest, CentresAndAlignsTexts) {
  struct Case {
    std::string_view text;
    int width;
    OddBlank odd;
    std::string field;
  } const cases[] = {
      {"ab", 6, OddBlank::kLeft, "  ab  "},   {"ab", 7, OddBlank::kLeft, "   ab  "},
      {"ab", 7, OddBlank::kRight, "  ab   "}, {"", 3, OddBlank::kLeft, "   "},
      {"abc", 3, OddBlank::kRight, "abc"},    {"abcdef", 4, OddBlank::kLeft, "abcd"},
  };
  // The cases cover an even share, an odd blank on each side, an empty text, an exact fit and a
  // text cut to the field.
  for (const Case& c : cases) {
    EXPECT_EQ(Centred(c.text, c.width, c.odd), c.field) << c.text << " in " << c.width;
  }
  EXPECT_EQ(RightAligned("7", 3), "  7");
  EXPECT_EQ(RightAligned("100", 3), "100");
  EXPECT_EQ(RightAligned("1234", 3), "1234");
  // This title has 16 characters, so (80 - 16) / 2 = 32. The last one has 11, and 69 / 2 drops its
  // remainder to give 34, the same column as for 12 characters.
  EXPECT_EQ(TitleColumn(" Scanning Files "), 32);
  EXPECT_EQ(TitleColumn(" Working on "), 34);
  EXPECT_EQ(TitleColumn(" Scanning  "), 34);
}

}  // namespace
}  // namespace korviden
