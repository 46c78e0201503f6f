#include "console/main_screen.h"

#include <cstdlib>
#include <string>

#include "platform/identity.h"

namespace korviden {

namespace {

// The scanning window: frame from row 8, column 19, 41 columns inside.
constexpr int kWindowTop = 8;
constexpr int kWindowBottom = 15;
constexpr int kWindowLeft = 19;
constexpr int kWindowInside = 41;
constexpr int kDesktopChar = 176;

std::string Repeat(int ch, int count) {
  return std::string(count, static_cast<char>(ch));
}

void WriteAt(TextScreen& screen, int row, int column, std::string_view text) {
  screen.MoveTo(row, column);
  screen.WriteText(text);
}

void SetColors(TextScreen& screen, const ColorPair& pair) {
  screen.SetColors(pair.fg, pair.bg);
}

std::string TitleLine() {
  std::string line = " ";
  line += kProgramTitle;
  line += std::string(76 - kProgramTitle.size() - kMakerNotice.size(), ' ');
  line += kMakerNotice;
  line += ' ';
  return line;
}

// "Node: 1", "Node:-3": a sign position, then the digits.
std::string NodeText(int16_t nodeNumber) {
  std::string text = "Node:";
  text += nodeNumber < 0 ? '-' : ' ';
  text += std::to_string(std::abs(static_cast<int32_t>(nodeNumber)));
  return text;
}

// x / 2 rounded to the nearest whole number, a half to the even neighbour.
int HalvedToEven(int x) {
  int half = x / 2;
  if (x % 2 != 0 && half % 2 != 0) half += x > 0 ? 1 : -1;
  return half;
}

void DrawTitleBox(TextScreen& screen, const ScreenPalette& palette) {
  SetColors(screen, palette.TitleColors);
  WriteAt(screen, 1, 1, "\xDA" + Repeat(196, 78) + "\xBF");
  WriteAt(screen, 2, 1, "\xB3" + TitleLine() + "\xB3");
  WriteAt(screen, 3, 1, "\xC0" + Repeat(196, 78) + "\xD9");
}

void DrawDesktop(TextScreen& screen, const ScreenPalette& palette) {
  const std::string pattern = Repeat(kDesktopChar, kScreenColumns);
  for (int row = 4; row <= 24; ++row) {
    screen.MoveTo(row, 1);
    SetColors(screen, palette.DesktopColors);
    screen.WriteText(pattern);
  }
}

void DrawStatusLine(TextScreen& screen, const ScreenPalette& palette) {
  SetColors(screen, palette.StatusColors);
  WriteAt(screen, 25, 1, std::string(kScreenColumns, ' '));
  screen.MoveTo(25, 1);
  SetColors(screen, palette.KeyColors);
  screen.WriteText("ESC");
  SetColors(screen, palette.StatusColors);
  screen.WriteText("-Abort");
  WriteAt(screen, 25, kScreenColumns + 1 - static_cast<int>(kMakerContact.size()), kMakerContact);
}

void DrawScanningWindow(TextScreen& screen, const ScreenPalette& palette,
                        std::string_view subject) {
  SetColors(screen, palette.FrameColors);
  WriteAt(screen, kWindowTop, kWindowLeft, "\xC9" + Repeat(205, kWindowInside) + "\xBB");
  for (int row = kWindowTop + 1; row < kWindowBottom; ++row) {
    WriteAt(screen, row, kWindowLeft, "\xBA" + std::string(kWindowInside, ' ') + "\xBA");
  }
  WriteAt(screen, kWindowBottom, kWindowLeft, "\xC8" + Repeat(205, kWindowInside) + "\xBC");

  // The window's own shadow is drawn with the desktop pattern, not cast.
  SetColors(screen, palette.ShadowColors);
  const int windowRight = kWindowLeft + kWindowInside + 1;
  for (int row = kWindowTop + 1; row <= kWindowBottom; ++row) {
    WriteAt(screen, row, windowRight + 1, Repeat(kDesktopChar, 2));
  }
  WriteAt(screen, kWindowBottom + 1, kWindowLeft + 2, Repeat(kDesktopChar, kWindowInside + 2));

  const std::string title = " Scanning " + std::string(subject) + " ";
  SetColors(screen, palette.TextColors);
  WriteAt(screen, kWindowTop, (kScreenColumns - static_cast<int>(title.size())) / 2, title);
}

void DrawProgressRow(TextScreen& screen, const ScreenPalette& palette) {
  SetColors(screen, palette.TextColors);
  WriteAt(screen, 13, kBarColumn, Repeat(178, 28) + "    0%");
  WriteAt(screen, 13, 58, "\\");
}

void DrawLabels(TextScreen& screen, const ScreenPalette& palette) {
  SetColors(screen, palette.TextColors);
  WriteAt(screen, 10, 21, "      Scanning: ");
  WriteAt(screen, 11, 21, "Last processed: ");
}

void DrawNodeText(TextScreen& screen, const ScreenPalette& palette, int16_t nodeNumber) {
  const std::string text = NodeText(nodeNumber);
  const int room = 71 - static_cast<int>(text.size()) - static_cast<int>(kMakerContact.size());
  SetColors(screen, palette.StatusColors);
  WriteAt(screen, 25, 9 + HalvedToEven(room), text);
}

}  // namespace

void DrawMainScreen(TextScreen& screen, const ScreenPalette& palette, std::string_view subject,
                    int16_t nodeNumber) {
  screen.ClearScreen();
  screen.SetCursorVisible(false);
  DrawTitleBox(screen, palette);
  DrawDesktop(screen, palette);
  DrawStatusLine(screen, palette);
  DrawScanningWindow(screen, palette, subject);
  DrawProgressRow(screen, palette);
  DrawLabels(screen, palette);
  DrawNodeText(screen, palette, nodeNumber);
}

void CastShadow(TextScreen& screen, const ScreenPalette& palette, int row, int first, int last) {
  std::string kept;
  for (int column = first; column <= last; ++column) {
    kept += static_cast<char>(screen.CharAt(row, column));
  }
  SetColors(screen, palette.ShadowColors);
  WriteAt(screen, row, first, kept);
}

}  // namespace korviden
