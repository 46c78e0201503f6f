#include "console/credits.h"

#include <string>
#include <string_view>

#include "console/main_screen.h"

namespace korviden {

namespace {

// The panel: frame from row 10, column 3, 38 columns inside; its shadow one
// row lower and two columns further right.
constexpr int kPanelTop = 10;
constexpr int kPanelBottom = 22;
constexpr int kPanelLeft = 3;
constexpr int kPanelInside = 38;
constexpr int kPanelRight = kPanelLeft + kPanelInside + 1;
constexpr int kShadowRow = kPanelBottom + 1;
constexpr int kPromptColumn = 8;
constexpr int kSecondsColumn = 27;

struct CreditLine {
  int row;
  std::string_view text;  ///< centred in the panel's 38 columns when painted
};

// Bottom row first, the order in which they are painted.
constexpr CreditLine kCreditLines[] = {
    {21, ""},
    {20, "README.md, top of the source tree"},
    {19, "How to build and run it:"},
    {18, ""},
    {17, "Source: the KORVIDEN git repository"},
    {16, "C++20, rebuilt for Linux terminals"},
    {15, "Area headers for BBS file lists"},
    {14, "The KORVIDEN project"},
    {13, ""},
    {12, "  This program is brought to you by:  "},
};

void WriteAt(TextScreen& screen, int row, int column, std::string_view text) {
  screen.MoveTo(row, column);
  screen.WriteText(text);
}

void SetColors(TextScreen& screen, const ColorPair& pair) {
  screen.SetColors(pair.fg, pair.bg);
}

// `text` centred in the panel, the odd blank on the left.
std::string CentredInPanel(std::string_view text) {
  const int spare = kPanelInside - static_cast<int>(text.size());
  std::string line((spare + 1) / 2, ' ');
  line += text;
  line.resize(kPanelInside, ' ');
  return line;
}

void ShadowRightOf(TextScreen& screen, const ScreenPalette& palette, int row) {
  CastShadow(screen, palette, row, kPanelRight + 1, kPanelRight + 2);
}

}  // namespace

void PaintCreditsPanel(TextScreen& screen, const ScreenPalette& palette) {
  CastShadow(screen, palette, kShadowRow, kPanelLeft + 2, kPanelRight + 2);
  for (int row = kShadowRow; row >= kPanelBottom - 1; --row) ShadowRightOf(screen, palette, row);

  const std::string rule(kPanelInside, static_cast<char>(205));
  SetColors(screen, palette.FrameColors);
  WriteAt(screen, kPanelBottom, kPanelLeft, "\xC8" + rule + "\xBC");
  for (int row = kPanelBottom - 1; row > kPanelTop; --row) {
    SetColors(screen, palette.FrameColors);
    WriteAt(screen, row, kPanelLeft, "\xBA" + std::string(kPanelInside, ' ') + "\xBA");
    ShadowRightOf(screen, palette, row);
  }
  SetColors(screen, palette.FrameColors);
  WriteAt(screen, kPanelTop, kPanelLeft, "\xC9" + rule + "\xBB");

  SetColors(screen, palette.TextColors);
  WriteAt(screen, kPanelTop, kPromptColumn, " Hit a key or wait    seconds ");
  for (const CreditLine& line : kCreditLines) {
    WriteAt(screen, line.row, kPanelLeft + 1, CentredInPanel(line.text));
  }
}

void RunCountdown(Console& console, int16_t seconds) {
  console.FlushKeyboard();
  TextScreen& screen = console.screen();
  for (int16_t n = seconds; n >= 1; --n) {
    std::string number = std::to_string(n);
    if (number.size() < 2) number.insert(0, 1, ' ');
    console.SetColors(console.palette().TextColors);
    WriteAt(screen, kPanelTop, kSecondsColumn, number);
    console.WaitSeconds(1);
    if (console.platform().PendingSignal() != 0) return;
    if (console.KeyWaiting() != 0) {
      console.FlushKeyboard();
      return;
    }
  }
}

}  // namespace korviden
