/*
 * Checks the main screen as runs of characters in a colour pair, then the two texts whose column
 * depends on their length. The fixture paints one screen for "Files" and node 1 under either
 * palette, and its tests just read it; the free-standing screen tests paint their own. Expected
 * colours there come from ChoosePalette, whose values are pinned separately against literal pairs.
 */
#include "console/main_screen.h"

#include <gtest/gtest.h>

#include <string>

#include "console/palette.h"
#include "console/screen_assertions.h"
#include "console/text_screen.h"
#include "identity.h"

namespace korviden {
namespace {

TEST(ChoosePaletteTest, GivesTheColourOrTheMonochromeSet) {
  struct Case {
    bool monochrome;
    ScreenPalette expected;
  };
  // The pairs follow the field order of ScreenPalette, foreground first, from title to bar;
  // reordering those fields would shift the values here.
  const Case cases[] = {
      {false, {{1, 3}, {10, 1}, {15, 1}, {0, 7}, {7, 0}, {8, 0}, {4, 7}, {14, 1}}},
      {true, {{0, 7}, {15, 0}, {7, 0}, {0, 7}, {7, 0}, {7, 0}, {7, 0}, {15, 0}}},
  };
  for (const Case& c : cases) {
    const ScreenPalette p = ChoosePalette(c.monochrome);
    SCOPED_TRACE(c.monochrome ? "monochrome" : "colour");
    EXPECT_EQ(p.TitleColors, c.expected.TitleColors);
    EXPECT_EQ(p.FrameColors, c.expected.FrameColors);
    EXPECT_EQ(p.TextColors, c.expected.TextColors);
    EXPECT_EQ(p.StatusColors, c.expected.StatusColors);
    EXPECT_EQ(p.DesktopColors, c.expected.DesktopColors);
    EXPECT_EQ(p.ShadowColors, c.expected.ShadowColors);
    EXPECT_EQ(p.KeyColors, c.expected.KeyColors);
    EXPECT_EQ(p.BarColors, c.expected.BarColors);
  }
}

class MainScreenTest : public testing::TestWithParam<bool> {
 protected:
  MainScreenTest() : p(ChoosePalette(GetParam())) { DrawMainScreen(screen, p, "Files", 1); }
  ScreenPalette p;
  TextScreen screen;
};

TEST_P(MainScreenTest, TitleBoxHoldsTitleAndNotice) {
  EXPECT_TRUE(Painted(screen, 1, 1, "\xDA" + Cells(196, 78) + "\xBF", p.TitleColors));
  // 14 + 18 + 44 characters between the two blanks at the ends.
  EXPECT_TRUE(Painted(screen, 2, 1,
                      "\xB3 KorVIDEN v2.03" + std::string(18, ' ') +
                          "File area header maker for Linux and Windows \xB3",
                      p.TitleColors));
  EXPECT_TRUE(Painted(screen, 3, 1, "\xC0" + Cells(196, 78) + "\xD9", p.TitleColors));
  EXPECT_FALSE(screen.Image().cursorVisible);
}

TEST_P(MainScreenTest, DesktopFillsTheRowsAroundTheWindow) {
  for (int row : {4, 5, 6, 7, 17, 24}) {
    EXPECT_TRUE(Painted(screen, row, 1, Cells(176, 80), p.DesktopColors)) << row;
  }
  // The window spans columns 19 to 61 and its shadow reaches 63, which leaves the desktop columns
  // 1 to 18 and 64 to 80.
  for (int row = 8; row <= 16; ++row) {
    EXPECT_TRUE(Painted(screen, row, 1, Cells(176, 18), p.DesktopColors)) << row;
    EXPECT_TRUE(Painted(screen, row, 64, Cells(176, 17), p.DesktopColors)) << row;
  }
  // The shadow starts one row below the window's top and two columns right of its left edge, so
  // these two corners keep the desktop colours.
  EXPECT_TRUE(Painted(screen, 8, 62, Cells(176, 2), p.DesktopColors));
  EXPECT_TRUE(Painted(screen, 16, 19, Cells(176, 2), p.DesktopColors));
}

TEST_P(MainScreenTest, WindowFrameShadowAndTitle) {
  EXPECT_TRUE(Painted(screen, 8, 19, "\xC9" + Cells(205, 12), p.FrameColors));
  // The 16 characters start at (80 - 16) / 2 = 32 and end in column 47, leaving 12 frame
  // characters on the left and 13 on the right.
  EXPECT_TRUE(Painted(screen, 8, 32, " Scanning Files ", p.TextColors));
  EXPECT_TRUE(Painted(screen, 8, 48, Cells(205, 13) + "\xBB", p.FrameColors));
  for (int row : {9, 12, 14}) {
    EXPECT_TRUE(Painted(screen, row, 19, "\xBA" + std::string(41, ' ') + "\xBA", p.FrameColors));
  }
  EXPECT_TRUE(Painted(screen, 15, 19, "\xC8" + Cells(205, 41) + "\xBC", p.FrameColors));
  for (int row = 9; row <= 15; ++row) {
    EXPECT_TRUE(Painted(screen, row, 62, Cells(176, 2), p.ShadowColors)) << row;
  }
  EXPECT_TRUE(Painted(screen, 16, 21, Cells(176, 43), p.ShadowColors));
}

TEST_P(MainScreenTest, LabelsAndProgressRow) {
  for (int row : {10, 11}) {
    EXPECT_TRUE(Painted(screen, row, 19, "\xBA ", p.FrameColors));
    // The name fields are still empty, so columns 37 to 60 keep the blanks and frame colours
    // DrawBox gave them.
    EXPECT_TRUE(Painted(screen, row, 37, std::string(24, ' ') + "\xBA", p.FrameColors));
  }
  EXPECT_TRUE(Painted(screen, 10, 21, "      Scanning: ", p.TextColors));
  EXPECT_TRUE(Painted(screen, 11, 21, "Last processed: ", p.TextColors));

  EXPECT_TRUE(Painted(screen, 13, 20, "  ", p.FrameColors));
  // The bar takes columns 22 to 49; after two blanks the percentage starts in column 52,
  // right-aligned in three places.
  EXPECT_TRUE(Painted(screen, 13, 22, Cells(178, 28) + "    0%", p.TextColors));
  EXPECT_TRUE(Painted(screen, 13, 56, "  ", p.FrameColors));
  EXPECT_TRUE(Painted(screen, 13, 58, "\\", p.TextColors));
  EXPECT_TRUE(Painted(screen, 13, 59, "  \xBA", p.FrameColors));
}

TEST_P(MainScreenTest, StatusLine) {
  // The contact ends in column 80; "Node: 1" goes to 9 + (71 - 7 - 24) / 2.
  ASSERT_EQ(kMakerContact.size(), 24u);
  EXPECT_TRUE(Painted(screen, 25, 1, "ESC", p.KeyColors));
  // 6 + 19 + 7 + 21 + 24 = 77 cells, from column 4 to column 80.
  EXPECT_TRUE(Painted(screen, 25, 4,
                      "-Abort" + std::string(19, ' ') + "Node: 1" + std::string(21, ' ') +
                          "README.md tells the rest",
                      p.StatusColors));
}

INSTANTIATE_TEST_SUITE_P(BothPalettes, MainScreenTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Monochrome" : "Colour"; });

TEST(NodeTextTest, SitsBetweenAbortAndContactRoundingHalvesToEven) {
  // With the 24-character contact, 71 - node text - contact is 40, 39, 38,
  // 37 and 36 for node texts of 7 to 11 characters.
  ASSERT_EQ(kMakerContact.size(), 24u);
  struct Case {
    int16_t node;
    std::string text;
    int column;
  };
  // A blank or a minus follows the colon, so 1 and -3 both give 7 characters and column 9 + 40 / 2
  // = 29.
  const Case cases[] = {
      {1, "Node: 1", 29},          {0, "Node: 0", 29},
      {-3, "Node:-3", 29},         {10, "Node: 10", 29},      // 19.5 rounds up to 20
      {100, "Node: 100", 28},      {1000, "Node: 1000", 27},  // 18.5 rounds down to 18
      {-32768, "Node:-32768", 27},
  };
  const ScreenPalette p = ChoosePalette(false);
  for (const Case& c : cases) {
    TextScreen screen;
    DrawMainScreen(screen, p, "Files", c.node);
    // Takes in the blank on each side, so a text that is shifted or too long fails as well.
    EXPECT_TRUE(Painted(screen, 25, c.column - 1, " " + c.text + " ", p.StatusColors)) << c.node;
  }
}

TEST(WindowTitleTest, IsCentredForOtherSubjects) {
  const ScreenPalette p = ChoosePalette(false);
  TextScreen screen;
  DrawMainScreen(screen, p, "Areas", 1);
  EXPECT_TRUE(Painted(screen, 8, 32, " Scanning Areas ", p.TextColors));
  DrawMainScreen(screen, p, "", 1);
  // An empty subject leaves 11 characters, and (80 - 11) / 2 drops its half to give 34. Column 33,
  // which held the "S" of the title before, must be frame again after the second painting.
  EXPECT_TRUE(Painted(screen, 8, 34, " Scanning  ", p.TextColors));
  EXPECT_TRUE(Painted(screen, 8, 33, "\xCD", p.FrameColors));
}

}  // namespace
}  // namespace korviden
