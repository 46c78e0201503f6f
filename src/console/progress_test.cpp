/*
 * Checks the spinner, the percentage, the bar, the two name fields and the working box by reading
 * cells back from a screen held in memory. Each test starts from a freshly painted main screen,
 * paints through the progress functions and compares characters and colours at fixed rows and
 * columns. Every screen that UpdateProgress paints has a ProgressState of its own, because that
 * state remembers what was last painted there.
 */
#include "console/progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/main_screen.h"
#include "console/screen_assertions.h"

namespace korviden {
namespace {

// A new fixture is built for each test, so nothing painted by one test reaches another. The
// constructor body runs once the members below are initialised, so it can already paint.
class ProgressTest : public testing::Test {
 protected:
  ProgressTest() { DrawMainScreen(screen, p, "Files", 1); }

  // The bar shows `filled` cells of 219 and the rest of its 28 still 178.
  testing::AssertionResult BarShows(int filled) {
    // `filled` must lie within 0 to 28. At either end one of the two runs is empty and passes
    // without reading a cell: with 28 the second check starts at column 50 and ends at 49.
    testing::AssertionResult done =
        Painted(screen, 13, 22, std::string(filled, '\xDB'), p.BarColors);
    if (!done) return done;
    return Painted(screen, 13, 22 + filled, std::string(28 - filled, '\xB2'), p.TextColors);
  }

  const ScreenPalette p = ChoosePalette(false);
  TextScreen screen;
  ProgressState state;
};

TEST_F(ProgressTest, PercentageAndBarAreRoundedDownAlike) {
  // Each total's counts in order on one screen, the bar growing. 29 of 100
  // is 28.999... in doubles: a unit that keeps the quotient at 80 bits (the
  // x87 of 32-bit x86) comes to 29 instead.
  struct Step {
    int32_t count;
    int32_t total;
    std::string percent;
    int bar;
  };
  // 2 of 7 is 28.57 % and 6 of 7 is 85.71 %, so rounding to the nearest would show 29 and 86. Each
  // seventh is 4 bar cells; 29 of 100 comes to 8.12 cells.
  const Step steps[] = {{1, 7, " 14", 4},  {2, 7, " 28", 8},   {3, 7, " 42", 12},
                        {4, 7, " 57", 16}, {5, 7, " 71", 20},  {6, 7, " 85", 24},
                        {7, 7, "100", 28}, {29, 100, " 28", 8}};
  int32_t total = steps[0].total;
  for (const Step& step : steps) {
    // Screen and state are reset together: a state kept from the finished run would still claim
    // 100 % and 28 cells, which the new screen does not show.
    if (step.total != total) {
      total = step.total;
      screen = TextScreen();
      DrawMainScreen(screen, p, "Files", 1);
      state = ProgressState();
    }
    UpdateProgress(screen, p, state, step.count, step.total);
    SCOPED_TRACE(std::to_string(step.count) + " of " + std::to_string(step.total));
    EXPECT_TRUE(Painted(screen, 13, 52, step.percent + "%", p.TextColors));
    EXPECT_TRUE(BarShows(step.bar));
  }
  EXPECT_EQ(state.lastPercent, 28);
  EXPECT_EQ(state.lastBarLength, 8);
}

TEST_F(ProgressTest, SpinnerTurnsOnlyOnMultiplesOfThree) {
  // Counts passed over (4, 8, 10, 11) move nothing, whatever their number.
  struct Step {
    int32_t count;
    char glyph;
  };
  // The backslash at 1 and 2 is the one the main screen painted. Each multiple of 3 up to 15 then
  // turns the spinner once, and the fifth turn shows the glyph of the first: a cycle of four.
  const Step steps[] = {{1, '\\'}, {2, '\\'},   {3, '\xB3'}, {5, '\xB3'}, {6, '/'},
                        {7, '/'},  {9, '\xC4'}, {12, '\\'},  {13, '\\'},  {15, '\xB3'}};
  for (const Step& step : steps) {
    UpdateProgress(screen, p, state, step.count, 1000);
    EXPECT_TRUE(Painted(screen, 13, 58, std::string(1, step.glyph), p.TextColors)) << step.count;
  }
}

TEST_F(ProgressTest, UnchangedValuesWriteNothing) {
  // 1 of 1000 is 0 % and no bar cell, as painted; not a multiple of 3.
  uint64_t version = screen.Version();
  UpdateProgress(screen, p, state, 1, 1000);
  EXPECT_EQ(screen.Version(), version);

  UpdateProgress(screen, p, state, 10, 1000);  // 1 %, still no bar cell
  EXPECT_TRUE(Painted(screen, 13, 52, "  1%", p.TextColors));
  EXPECT_TRUE(BarShows(0));

  // The version is read again because the call for 10 changed the screen. 11 of 1000 is 1.1 % and
  // 0.3 of a cell, which round down to what is already shown.
  version = screen.Version();
  UpdateProgress(screen, p, state, 11, 1000);
  EXPECT_EQ(screen.Version(), version);

  // A first call at 0 % on a multiple of 3 changes the spinner alone.
  TextScreen fresh;
  DrawMainScreen(fresh, p, "Files", 1);
  TextScreen expected = fresh;
  ProgressState start;
  UpdateProgress(fresh, p, start, 3, 1000);
  expected.MoveTo(13, 58);
  expected.SetColors(p.TextColors.fg, p.TextColors.bg);
  expected.WriteText("\xB3");
  EXPECT_EQ(fresh.Image().cells, expected.Image().cells);
}

TEST_F(ProgressTest, LastRecordGivesAFullDisplay) {
  // The first call goes straight from 0 to the end, so all 28 cells have to appear at once.
  UpdateProgress(screen, p, state, 99999, 99999);
  EXPECT_TRUE(Painted(screen, 13, 52, "100%", p.TextColors));
  EXPECT_TRUE(BarShows(28));
}

TEST_F(ProgressTest, NamesFillTheirTwelveColumns) {
  ShowScanningName(screen, p, "LONGNAME.ZIP");
  ShowLastProcessed(screen, p, "TAKEN.TXT   ");
  // The padding of the shorter name must wipe out what is left of LONGNAME.ZIP, while row 11 keeps
  // its own name.
  ShowScanningName(screen, p, "<done>      ");
  EXPECT_TRUE(Painted(screen, 10, 37, "<done>      ", p.TextColors));
  EXPECT_TRUE(Painted(screen, 11, 37, "TAKEN.TXT   ", p.TextColors));
  EXPECT_TRUE(Painted(screen, 10, 49, std::string(12, ' ') + "\xBA", p.FrameColors));
  EXPECT_TRUE(Painted(screen, 10, 21, "      Scanning: ", p.TextColors));
}

TEST_F(ProgressTest, PendingProgressPaintsWhatEveryRecordWouldHave) {
  // One screen painted record by record, the other only at a few moments
  // (as before a frame): at each of those moments they must be the same.
  TextScreen direct = screen;
  ProgressState directState;
  PendingProgress pending;
  const int32_t total = 1000;
  // The moments must ascend, since the loop waits for one at a time. Between 143 and 500 lie the
  // multiples of 3 from 144 to 498, so 119 spinner turns are made up in one drawing.
  const std::vector<int32_t> moments = {1, 2, 3, 7, 8, 9, 10, 143, 500, 501, 999, 1000};
  size_t next = 0;
  for (int32_t k = 1; k <= total; ++k) {
    const std::string name = (k % 2 ? "ODD" : "EVEN") + std::to_string(k);
    const std::string name12 = name + std::string(12 - name.size(), ' ');
    UpdateProgress(direct, p, directState, k, total);
    ShowScanningName(direct, p, name12);
    NoteRecordCounted(pending, k, total, name12);
    // No multiple of 7 falls on 8, 9 or 10, so those drawings have no taken file pending and must
    // leave row 11 alone.
    if (k % 7 == 0) {
      ShowLastProcessed(direct, p, name12);
      NoteLastProcessed(pending, name12);
    }
    if (next < moments.size() && k == moments[next]) {
      ++next;
      DrawPendingProgress(screen, p, state, pending);
      for (int row = 1; row <= kScreenRows; ++row) {
        for (int column = 1; column <= kScreenColumns; ++column) {
          ASSERT_EQ(screen.CellAt(row, column), direct.CellAt(row, column))
              << "record " << k << ", row " << row << ", column " << column;
        }
      }
      EXPECT_EQ(state.spinnerIndex, directState.spinnerIndex) << k;
    }
  }
}

TEST_F(ProgressTest, WorkingBoxCastsItsShadowOverWhatLayBeneath) {
  // The full bar gives the shadow something to fall on: it reaches column 49 of row 13, and the
  // shadow covers columns 48 and 49.
  UpdateProgress(screen, p, state, 7, 7);
  const TextScreen before = screen;
  DrawWorkingBox(screen, p);

  EXPECT_TRUE(Painted(screen, 12, 32, "\xC9\xCD", p.FrameColors));
  EXPECT_TRUE(Painted(screen, 12, 34, " Working on ", p.TextColors));
  EXPECT_TRUE(Painted(screen, 12, 46, "\xCD\xBB", p.FrameColors));
  for (int row = 13; row <= 15; ++row) {
    EXPECT_TRUE(Painted(screen, row, 32, "\xBA" + std::string(14, ' ') + "\xBA", p.FrameColors));
  }
  EXPECT_TRUE(Painted(screen, 16, 32, "\xC8" + std::string(14, '\xCD') + "\xBC", p.FrameColors));

  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // The shadow is the 16 by 5 box moved two columns right and one row down, less the part the
      // box itself hides.
      const bool box = row >= 12 && row <= 16 && column >= 32 && column <= 47;
      const bool shadow = (row >= 13 && row <= 17 && (column == 48 || column == 49)) ||
                          (row == 17 && column >= 34 && column <= 49);
      if (box) continue;
      const ScreenCell& cell = screen.CellAt(row, column);
      const ScreenCell& old = before.CellAt(row, column);
      if (shadow) {
        const ScreenCell dark{old.ch, static_cast<uint8_t>(p.ShadowColors.fg),
                              static_cast<uint8_t>(p.ShadowColors.bg)};
        EXPECT_EQ(cell, dark) << row << "," << column;
      } else {
        EXPECT_EQ(cell, old) << row << "," << column;
      }
    }
  }
}

TEST_F(ProgressTest, WorkingNamesAreCentredInTheBox) {
  DrawWorkingBox(screen, p);
  struct Case {
    std::string name;
    std::string inside;  // columns 33 to 46 of row 14
  };
  // The last goes back to a short name after a long one.
  const Case cases[] = {
      {"1.HDR", "    1.HDR     "},     {"12.HDR", "    12.HDR    "},
      {"123.HDR", "   123.HDR    "},   {"1234.HDR", "   1234.HDR   "},
      {"12345.HDR", "  12345.HDR   "}, {"7.HDR", "    7.HDR     "},
  };
  // The inside is 14 columns wide and an odd blank goes to the right: 1.HDR has 4 before it and 5
  // after. 12345.HDR fills columns 35 to 43 and 7.HDR only 37 to 41, so the columns between must
  // turn blank again.
  for (const Case& c : cases) {
    ShowWorkingName(screen, p, c.name);
    EXPECT_EQ(Text(screen, 14, 33, 46), c.inside) << c.name;
    EXPECT_TRUE(Painted(screen, 14, 36, c.inside.substr(3, 8), p.TextColors)) << c.name;
    EXPECT_TRUE(Painted(screen, 14, 32, "\xBA", p.FrameColors));
    EXPECT_TRUE(Painted(screen, 14, 47, "\xBA", p.FrameColors));
  }
}

}  // namespace
}  // namespace korviden
