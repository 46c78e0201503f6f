/*
 * Checks the exact bytes that RenderFrame and RestoreSequence give, and the traits TraitsOf draws
 * from environment values. Screen carries one ShownScreen from frame to frame, so the order of
 * Frame calls matters: the first call repaints whole, and a later one holds only the difference.
 * Tests of differences therefore paint a first frame whose bytes they ignore, change the image and
 * compare the next result. Since whole strings are compared, a change in the choice or order of
 * the sequences fails here even if the picture would look the same.
 */
#include "platform/renderer.h"

#include <gtest/gtest.h>

#include <string>

namespace korviden {
namespace {

// The attributes are reset before the clear because many terminals erase with the current
// background colour.
constexpr char kWholeRepaint[] = "\x1b[0m\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
constexpr RenderStyle kColour{.colour = true, .utf8 = true};
constexpr RenderStyle kPlain{.colour = false, .utf8 = true};

// The cursor is hidden by default, so that expected strings for painted cells need no final cursor
// move.
ScreenImage Blank(bool cursorVisible = false) {
  ScreenImage image;
  image.cursorVisible = cursorVisible;
  return image;
}

// One cell per byte, so characters beyond ASCII are set by code instead. Nothing here stops at the
// row's end; the text must fit.
void Put(ScreenImage& image, int row, int column, std::string_view text, uint8_t fg, uint8_t bg) {
  for (char c : text) image.At(row, column++) = ScreenCell{static_cast<uint8_t>(c), fg, bg};
}

// The renderer with what the terminal shows, frame after frame.
struct Screen {
  explicit Screen(TerminalSize terminalSize = {}, RenderStyle renderStyle = kColour)
      : size(terminalSize), style(renderStyle) {}

  ShownScreen shown;
  TerminalSize size;
  RenderStyle style;

  std::string Frame(const ScreenImage& image) { return RenderFrame(image, size, style, shown); }
};

TEST(Renderer, FirstFrameClearsAndPaintsEveryVisibleCell) {
  Screen screen({2, 3});
  ScreenImage image = Blank(true);
  image.At(1, 2) = ScreenCell{'A', 14, 1};
  image.cursorRow = 2;
  image.cursorColumn = 2;
  // The second row's blanks carry on with 37;40 from the end of the first, so no attribute code is
  // repeated after the line end.
  EXPECT_EQ(screen.Frame(image), std::string(kWholeRepaint) +
                                     "\x1b[37;40m \x1b[93;44mA\x1b[37;40m \r\n   "
                                     "\x1b[0m\x1b[?7h\x1b[2;2H\x1b[?25h");
}

TEST(Renderer, MapsPcColoursToAnsi) {
  // The PC has blue in bit 0 and red in bit 2, ANSI the reverse: PC 1 gives 34 and PC 4 gives 31.
  // Adding 8 for bright moves to the nineties, so 12 gives 91.
  const int foreground[16] = {30, 34, 32, 36, 31, 35, 33, 37, 90, 94, 92, 96, 91, 95, 93, 97};
  const int background[8] = {40, 44, 42, 46, 41, 45, 43, 47};
  for (int fg = 0; fg < 16; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      Screen screen({1, 1});
      screen.Frame(Blank());
      ScreenImage image = Blank();
      // An 'x' rather than a blank, so that the pair 7 on 0, which a blank cell already has, still
      // counts as a change.
      image.At(1, 1) = ScreenCell{'x', static_cast<uint8_t>(fg), static_cast<uint8_t>(bg)};
      const std::string sgr =
          "\x1b[" + std::to_string(foreground[fg]) + ";" + std::to_string(background[bg]) + "mx";
      EXPECT_EQ(screen.Frame(image), "\x1b[?7l\r" + sgr + "\x1b[0m\x1b[?7h")
          << "fg " << fg << " bg " << bg;
    }
  }
}

TEST(Renderer, BlinkingForegroundIsTheColourSixteenLower) {
  Screen screen({1, 3});
  screen.Frame(Blank());
  ScreenImage image = Blank();
  Put(image, 1, 1, "X", 16 + 4, 0);
  Put(image, 1, 2, "Y", 4, 0);
  Put(image, 1, 3, "Z", 16 + 14, 1);
  // Y needs a reset to end the blinking, which drops the colours too, so both are sent again. Z
  // only adds blinking and needs none.
  EXPECT_EQ(screen.Frame(image),
            "\x1b[?7l\r\x1b[5;31;40mX\x1b[0;31;40mY\x1b[5;93;44mZ\x1b[0m\x1b[?7h");
}

TEST(Renderer, SecondFrameSendsOnlyTheChangedCells) {
  Screen screen;
  ScreenImage image = Blank();
  // These blanks get the colours of the later text, so that writing over them needs no attribute
  // change.
  Put(image, 5, 12, "  ", 15, 4);
  screen.Frame(image);
  Put(image, 5, 10, "ab", 15, 4);
  Put(image, 5, 14, "c", 15, 4);  // two unchanged cells alike: written again
  Put(image, 5, 17, "d", 15, 4);  // a plain cell between: moved over
  Put(image, 20, 1, "z", 7, 0);
  // Rewriting columns 12 and 13 takes two bytes, a move four. Columns 15 and 16 are still 7 on 0
  // and would need other attributes, so the cursor skips them.
  EXPECT_EQ(screen.Frame(image),
            "\x1b[?7l\x1b[5;10H\x1b[97;41mab  c\x1b[2Cd\x1b[20H\x1b[37;40mz\x1b[0m\x1b[?7h");
}

TEST(Renderer, SendsNothingWhenNothingChanged) {
  Screen screen;
  ScreenImage image = Blank(true);
  Put(image, 3, 3, "same", 10, 1);
  screen.Frame(image);
  EXPECT_EQ(screen.Frame(image), "");
}

TEST(Renderer, CursorAloneMovesAndHides) {
  Screen screen;
  ScreenImage image = Blank(true);
  screen.Frame(image);
  image.cursorRow = 3;
  image.cursorColumn = 4;
  EXPECT_EQ(screen.Frame(image), "\x1b[3;4H");
  image.cursorColumn = 9;
  // From column 4 to 9 on the same row, the relative move is shorter than a full position.
  EXPECT_EQ(screen.Frame(image), "\x1b[5C");
  image.cursorVisible = false;
  EXPECT_EQ(screen.Frame(image), "\x1b[?25l");
  image.cursorVisible = true;
  EXPECT_EQ(screen.Frame(image), "\x1b[?25h");
}

TEST(Renderer, VisibleCursorIsHiddenWhilePainting) {
  Screen screen;
  ScreenImage image = Blank(true);
  screen.Frame(image);
  Put(image, 1, 5, "k", 7, 0);
  // The first frame left the cursor at column 1, so 4C reaches column 5. After the k it stands in
  // column 6, and a carriage return takes it back.
  EXPECT_EQ(screen.Frame(image), "\x1b[?25l\x1b[?7l\x1b[4C\x1b[37;40mk\x1b[0m\x1b[?7h\r\x1b[?25h");
}

TEST(Renderer, SmallerTerminalShowsWhatFits) {
  Screen screen({3, 4}, kPlain);
  ScreenImage image = Blank(true);
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      image.At(row, column).ch = static_cast<uint8_t>('A' + (row - 1) * 4 + (column - 1) % 4);
    }
  }
  image.cursorRow = kScreenRows;
  image.cursorColumn = kScreenColumns;
  // The cursor wanted at row 25, column 80 is held to the terminal's corner, 3;4. No attribute was
  // ever set, so no reset comes before auto-wrap.
  EXPECT_EQ(screen.Frame(image),
            std::string(kWholeRepaint) + "ABCD\r\nEFGH\r\nIJKL\x1b[?7h\x1b[3;4H\x1b[?25h");
  image.At(4, 1).ch = '!';  // out of sight
  image.At(1, 80).ch = '!';
  EXPECT_EQ(screen.Frame(image), "");
}

TEST(Renderer, TerminalOneRowShortLeavesOutTheRowAboveTheLast) {
  Screen screen({24, 2}, kPlain);
  ScreenImage image = Blank();
  std::string rows;
  for (int row = 1; row <= kScreenRows; ++row) {
    const char ch = static_cast<char>('a' + row - 1);
    Put(image, row, 1, std::string(2, ch), 7, 0);
    // Row 24 holds "xx", which must be missing: "ww" is followed directly by "yy" from row 25.
    if (row != 24) rows += std::string(rows.empty() ? "" : "\r\n") + ch + ch;
  }
  EXPECT_EQ(screen.Frame(image), std::string(kWholeRepaint) + rows + "\x1b[?7h");

  image.At(24, 1).ch = '!';  // left out: nothing to send
  EXPECT_EQ(screen.Frame(image), "");
  image.At(25, 2).ch = 'Z';  // the last row, on the terminal's last
  image.At(23, 2).ch = 'W';
  // Image row 25 is addressed as terminal row 24, while row 23 keeps its number.
  EXPECT_EQ(screen.Frame(image), "\x1b[?7l\x1b[23;2HW\x1b[24;2HZ\x1b[?7h");

  image.cursorVisible = true;  // the last row's cursor stays on it
  image.cursorRow = 25;
  image.cursorColumn = 1;
  // Z filled the last column, after which the column is not known; a carriage return reaches
  // column 1 from anywhere in the row.
  EXPECT_EQ(screen.Frame(image), "\r\x1b[?25h");
  image.cursorRow = 23;
  EXPECT_EQ(screen.Frame(image), "\x1b[23H");
}

TEST(Renderer, ResizeOrForgettingRepaintsWhole) {
  Screen screen;
  const ScreenImage image = Blank();
  screen.Frame(image);
  screen.size = {30, 100};
  // A find that may match only at position 0 tests how the frame starts.
  EXPECT_EQ(screen.Frame(image).rfind(kWholeRepaint, 0), 0u);
  EXPECT_EQ(screen.Frame(image), "");
  ForgetShown(screen.shown);
  const std::string whole = screen.Frame(image);
  EXPECT_EQ(whole.rfind(kWholeRepaint, 0), 0u);
  size_t rowEnds = 0;
  for (size_t at = whole.find("\r\n"); at != std::string::npos; at = whole.find("\r\n", at + 1)) {
    ++rowEnds;
  }
  // Line ends stand between rows only, so 25 rows have 24.
  EXPECT_EQ(rowEnds, 24u);  // every row painted again
}

TEST(Renderer, WithoutColourUsesReverseBoldAndBlinkOnly) {
  Screen screen({1, 5}, kPlain);
  screen.Frame(Blank());
  ScreenImage image = Blank();
  Put(image, 1, 1, "a", 0, 7);   // dark on light: reverse
  Put(image, 1, 2, "b", 15, 0);  // bright: bold
  Put(image, 1, 3, "c", 7, 0);
  Put(image, 1, 4, "d", 16 + 7, 0);
  Put(image, 1, 5, "e", 8, 0);  // dark grey stays plain
  // Reverse, bold and blinking are each ended by a reset, joined with the next attribute where
  // there is one (0;1). The e is already plain, so the frame ends without another.
  EXPECT_EQ(screen.Frame(image), "\x1b[?7l\r\x1b[7ma\x1b[0;1mb\x1b[0mc\x1b[5md\x1b[0me\x1b[?7h");
}

TEST(Renderer, CharactersAsUtf8OrAscii) {
  ScreenImage image = Blank();
  const uint8_t codes[] = {201, 205, 187, 176, 0, 'x', 10, 27};
  for (int i = 0; i < 8; ++i) image.At(1, 1 + i).ch = codes[i];
  Screen utf8({1, 8}, kPlain);
  EXPECT_EQ(utf8.Frame(image),
            std::string(kWholeRepaint) + "\u2554\u2550\u2557\u2591 x\u25d9\u2190\x1b[?7h");
  Screen ascii({1, 8}, {.colour = false, .utf8 = false});
  EXPECT_EQ(ascii.Frame(image), std::string(kWholeRepaint) + "+=+. xo<\x1b[?7h");
}

TEST(Renderer, RestorePutsTheCursorAtTheImageOrBelowIt) {
  ScreenImage image = Blank(true);
  image.cursorRow = 3;
  image.cursorColumn = 5;
  EXPECT_EQ(RestoreSequence(image, {}), "\x1b[0m\x1b[?7h\x1b[3;5H\x1b[?25h");
  image.cursorVisible = false;
  EXPECT_EQ(RestoreSequence(image, {}), "\x1b[0m\x1b[?7h\x1b[25H\r\n\x1b[?25h");
  // The picture ends at the terminal's row 10 here, so the line under it is counted from there and
  // not from row 25.
  EXPECT_EQ(RestoreSequence(image, {10, 40}), "\x1b[0m\x1b[?7h\x1b[10H\r\n\x1b[?25h");
  image.cursorVisible = true;
  image.cursorRow = 25;
  image.cursorColumn = 80;
  // The terminal is larger than the image, so the two-digit row and column are not cut down.
  EXPECT_LE(RestoreSequence(image, {200, 300}).size(), 48u);
}

// The traits are independent: with TERM unset nothing can be painted, yet the locale still counts
// as UTF-8. "vt100-color" shows that the VT names must not match as mere prefixes, and LC_ALL "C"
// overrides a UTF-8 LANG.
TEST(TerminalTraits, FollowTheEnvironment) {
  struct Case {
    TerminalEnvironment environment;  // TERM, NO_COLOR, LC_ALL, LC_CTYPE, LANG
    bool canPaint;
    bool monochrome;
    bool utf8;
  } const cases[] = {
      {{"xterm-256color", "", "", "", "en_US.UTF-8"}, true, false, true},
      {{"", "", "", "", "en_US.UTF-8"}, false, false, true},
      {{"dumb", "", "", "", ""}, false, false, false},
      {{"xterm", "1", "", "", ""}, true, true, false},
      {{"xterm-mono", "", "", "", ""}, true, true, false},
      {{"linux-m", "", "", "", ""}, true, true, false},
      {{"vt100", "", "", "", ""}, true, true, false},
      {{"vt100-color", "", "", "", ""}, true, false, false},
      {{"screen", "", "C", "", "de_DE.utf8"}, true, false, false},
      {{"screen", "", "", "C.utf8", "C"}, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.environment.term);
    const TerminalTraits traits = TraitsOf(c.environment);
    EXPECT_EQ(traits.canPaint, c.canPaint);
    EXPECT_EQ(traits.monochrome, c.monochrome);
    EXPECT_EQ(traits.utf8, c.utf8);
  }
}

}  // namespace
}  // namespace korviden
