/*
 * Checks the credits panel cell by cell against a copy of the screen taken before painting, then
 * runs the countdown on a fake clock and reads back the frames the terminal showed. The panel
 * tests need just a TextScreen; the countdown tests go through Console and FakePlatform, with keys
 * and signals scheduled before the call. Expected times are multiples of kSecondMs, counted from
 * the fixture's start.
 */
#include "console/credits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/main_screen.h"
#include "console/progress.h"
#include "console/screen_assertions.h"
#include "fake_platform.h"

namespace korviden {
namespace {

ScreenCell Cell(uint8_t ch, const ColorPair& colors) {
  return ScreenCell{ch, static_cast<uint8_t>(colors.fg), static_cast<uint8_t>(colors.bg)};
}

// The end of a run: the main screen with the working box over it.
void PaintEndOfRun(TextScreen& screen, const ScreenPalette& p) {
  // Puts real characters where the panel's shadow will fall, columns 43 and 44: in row 11 they
  // hold the "IP" of "LAST.ZIP", in row 12 the "on" of the working box's title. A shadow that lost
  // characters would show up there.
  DrawMainScreen(screen, p, "Files", 1);
  ProgressState state;
  UpdateProgress(screen, p, state, 5, 5);
  ShowScanningName(screen, p, "<done>      ");
  ShowLastProcessed(screen, p, "LAST.ZIP    ");
  DrawWorkingBox(screen, p);
  ShowWorkingName(screen, p, "12.HDR");
}

// Every cell of the panel, its shadow and the rest of the screen, for both palettes.
class CreditsPanelTest : public testing::TestWithParam<bool> {};

TEST_P(CreditsPanelTest, PaintsThePanelAndItsShadowsOnly) {
  const ScreenPalette p = ChoosePalette(GetParam());
  TextScreen screen;
  PaintEndOfRun(screen, p);
  const TextScreen before = screen;
  PaintCreditsPanel(screen, p);

  const std::string prompt = " Hit a key or wait    seconds ";
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      SCOPED_TRACE(testing::Message() << "row " << row << ", column " << column);
      const ScreenCell& cell = screen.CellAt(row, column);
      const uint8_t old = before.CharAt(row, column);
      // Top 10 + 11 inside rows + 1 gives bottom row 22; left 3 + 38 + 1 gives right column 42.
      // The shadow is that rectangle moved one row down and two columns right, less what the panel
      // covers.
      const bool panel = row >= 10 && row <= 22 && column >= 3 && column <= 42;
      const bool shadow = (row >= 11 && row <= 23 && column >= 43 && column <= 44) ||
                          (row == 23 && column >= 5 && column <= 44);
      if (shadow) {
        EXPECT_EQ(cell, Cell(old, p.ShadowColors));
      } else if (!panel) {
        EXPECT_EQ(cell, before.CellAt(row, column));
      } else if (row == 10 && column >= 8 && column <= 37) {
        EXPECT_EQ(cell, Cell(prompt[column - 8], p.TextColors));
      } else if (row >= 12 && row <= 21 && column >= 4 && column <= 41) {
        // Just the colours, as CreditLinesTest looks at the texts. Row 11 is outside this range:
        // no credit line is painted there, so it stays blank in the frame colours.
        EXPECT_EQ(cell.fg, p.TextColors.fg);
        EXPECT_EQ(cell.bg, p.TextColors.bg);
      } else {
        const bool left = column == 3, right = column == 42;
        uint8_t ch = ' ';
        if (row == 10)
          ch = left ? 201 : right ? 187 : 205;
        else if (row == 22)
          ch = left ? 200 : right ? 188 : 205;
        else if (left || right)
          ch = 186;
        EXPECT_EQ(cell, Cell(ch, p.FrameColors));
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothPalettes, CreditsPanelTest, testing::Bool(),
                         [](const auto& info) { return info.param ? "Monochrome" : "Colour"; });

TEST(CreditLinesTest, AreCentredWithTheOddBlankOnTheLeft) {
  TextScreen screen;
  PaintCreditsPanel(screen, ChoosePalette(false));
  // This text fills all 38 columns, so the blanks written into it fix its place, not the centring.
  EXPECT_EQ(Text(screen, 12, 4, 41), "  This program is brought to you by:  ");
  for (int row : {13, 18, 21}) EXPECT_EQ(Text(screen, row, 4, 41), std::string(38, ' ')) << row;
  for (int row : {14, 15, 16, 17, 19, 20}) {
    const std::string line = Text(screen, row, 4, 41);
    const size_t left = line.find_first_not_of(' ');
    ASSERT_NE(left, std::string::npos) << row;
    // Index 37 is the last column of the field, so this counts the trailing blanks. "Area headers
    // for BBS file lists" has 31 characters and 7 blanks to share: 4 on the left, 3 on the right.
    const size_t right = 37 - line.find_last_not_of(' ');
    EXPECT_TRUE(left == right || left == right + 1) << row << ": \"" << line << "\"";
  }
  // Where this build's user finds the manual: no README is beside a
  // package's, a download's or the zip's program.
#ifdef _WIN32
  const std::string manual = "read the manual, korviden.txt";
#else
  const std::string manual = "read the manual, man korviden";
#endif
  EXPECT_NE(Text(screen, 20, 4, 41).find(manual), std::string::npos) << Text(screen, 20, 4, 41);
}

// One "second" of 18 PC timer ticks, in whole milliseconds.
constexpr uint64_t kSecondMs = 989;

class CountdownTest : public testing::Test {
 protected:
  CountdownTest() {
    console.SetPalette(ChoosePalette(false));
    PaintCreditsPanel(console.screen(), console.palette());
    fake.KeepFrames(true);
  }

  struct Shown {
    std::string number;
    uint64_t atMs;  ///< since the start of the countdown
    friend bool operator==(const Shown&, const Shown&) = default;
  };

  // The numbers the terminal showed, each when it first appeared.
  std::vector<Shown> NumbersShown() const {
    std::vector<Shown> shown;
    for (const auto& [at, image] : fake.Frames()) {
      std::string number;
      for (int column : {27, 28}) number += static_cast<char>(image.At(10, column).ch);
      // Skips frames in which the field is still blank and frames repeating the number noted last,
      // so an entry carries the time at which its number appeared.
      if (number == "  " || (!shown.empty() && shown.back().number == number)) continue;
      shown.push_back({number, at - start});
    }
    return shown;
  }

  // The order of these members counts: console is built from fake, and start reads its clock
  // before the constructor's body runs.
  FakePlatform fake;
  Console console{fake};
  const uint64_t start = fake.Now();
};

struct CountdownCase {
  const char* name;
  int16_t seconds;
  std::vector<std::pair<int64_t, bool>> keys;  ///< typed at ms from the start; extended
  std::vector<std::string> numbers;
};

void PrintTo(const CountdownCase& c, std::ostream* os) {
  *os << c.name;
}

class CountdownCaseTest : public CountdownTest,
                          public testing::WithParamInterface<CountdownCase> {};

TEST_P(CountdownCaseTest, ShowsEachNumberForOneSecondUntilAKey) {
  const CountdownCase& c = GetParam();
  for (const auto& [at, extended] : c.keys) {
    // Added as signed numbers because some keys are typed before the start. The sum must not be
    // negative, or the cast would wrap to a huge time.
    fake.TypeKey(static_cast<uint64_t>(static_cast<int64_t>(start) + at), extended ? 0x48 : 'x',
                 extended);
  }
  RunCountdown(console, c.seconds);

  std::vector<Shown> expected;
  for (size_t i = 0; i < c.numbers.size(); ++i) expected.push_back({c.numbers[i], i * kSecondMs});
  EXPECT_EQ(NumbersShown(), expected);
  // A key does not shorten its second: typed at 2278 ms, while 4 shows, it ends the countdown at 3
  // * 989 = 2967 ms.
  EXPECT_EQ(fake.Now() - start, c.numbers.size() * kSecondMs);
  EXPECT_FALSE(fake.KeyWaiting());
  EXPECT_FALSE(fake.TakeKey().has_value());
  if (!c.numbers.empty()) {
    const ScreenCell& digit = console.screen().CellAt(10, 28);
    EXPECT_EQ(digit.fg, console.palette().TextColors.fg);
    EXPECT_EQ(digit.bg, console.palette().TextColors.bg);
  }
}

// Keys typed at 0 ms or earlier fall to the flush that opens the countdown, so that case still
// shows six numbers. A key at 988 ms belongs to the first second, which lasts until 989.
INSTANTIATE_TEST_SUITE_P(
    Cases, CountdownCaseTest,
    testing::Values(CountdownCase{"NoKey", 6, {}, {" 6", " 5", " 4", " 3", " 2", " 1"}},
                    CountdownCase{
                        "KeyWhileFourShows", 6, {{2 * 989 + 300, false}}, {" 6", " 5", " 4"}},
                    CountdownCase{"KeysBeforeThePanelDoNotCount",
                                  6,
                                  {{-500, false}, {-20, true}, {0, false}},
                                  {" 6", " 5", " 4", " 3", " 2", " 1"}},
                    CountdownCase{"ExtendedKeyDiscardedWhole", 6, {{1500, true}}, {" 6", " 5"}},
                    CountdownCase{"SeveralKeysInOneSecond",
                                  6,
                                  {{100, false}, {200, true}, {300, false}, {988, false}},
                                  {" 6"}},
                    CountdownCase{"KeyInTheLastSecond", 3, {{2500, false}}, {" 3", " 2", " 1"}},
                    CountdownCase{"TwoDigits", 10, {{10, false}}, {"10"}},
                    CountdownCase{"NoSeconds", 0, {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(CountdownTest, SignalEndsTheWaitAndStaysPending) {
  fake.SendSignal(start + 1500, 15);
  RunCountdown(console, 6);
  // Unlike a key, a signal cuts the second short: 5 appeared at 989 ms and the wait ends 511 ms
  // later.
  EXPECT_EQ(fake.Now(), start + 1500);
  EXPECT_EQ(fake.PendingSignal(), 15);
  EXPECT_EQ(NumbersShown(), (std::vector<Shown>{{" 6", 0}, {" 5", kSecondMs}}));
}

}  // namespace
}  // namespace korviden
