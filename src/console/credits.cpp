/*
 * Paints the closing panel in one pass, then rewrites two cells of its top row once a second while
 * waiting for a key or a signal. The countdown draws no frame or prompt of its own, so the panel
 * has to be on the same screen first.
 */
#include "console/credits.h"

#include <string>
#include <string_view>

#include "console/drawing.h"
#include "identity.h"

namespace korviden {

namespace {

// The panel, at the left of the screen; its shadow ends in row 23.
constexpr Box kPanel{.top = 10, .left = 3, .insideRows = 11, .insideColumns = 38};
constexpr int kPromptColumn = 8;
// The prompt leaves columns 26 to 29 blank; the number takes 27 and 28, with a blank kept on each
// side.
constexpr int kSecondsColumn = 27;

struct CreditLine {
  int row;
  std::string_view text;  ///< centred in the panel's 38 columns when painted
};

// Bottom row first, the order in which they are painted.
constexpr CreditLine kCreditLines[] = {
    {21, ""},
    {20, "read the manual, " KORVIDEN_MANUAL_HINT},
    {19, "How to set it up and run it:"},
    {18, ""},
    {17, "Source: the KORVIDEN git repository"},
    {16, "C++20, for Linux and Windows consoles"},
    {15, "Area headers for BBS file lists"},
    {14, "The KORVIDEN project"},
    {13, ""},
    {12, "  This program is brought to you by:  "},
};

}  // namespace

void PaintCreditsPanel(TextScreen& screen, const ScreenPalette& palette) {
  CastShadow(screen, palette, kPanel);
  DrawBox(screen, kPanel, palette.FrameColors);
  // Besides the prompt, this sets the current colours, which the credit lines below rely on since
  // they pass none.
  WriteAt(screen, kPanel.top, kPromptColumn, " Hit a key or wait    seconds ", palette.TextColors);
  for (const CreditLine& line : kCreditLines) {
    WriteAt(screen, line.row, kPanel.left + 1,
            Centred(line.text, kPanel.insideColumns, OddBlank::kLeft));
  }
}

void RunCountdown(Console& console, int16_t seconds) {
  console.FlushKeyboard();
  TextScreen& screen = console.screen();
  for (int16_t n = seconds; n >= 1; --n) {
    // Two characters wide, so " 9" replaces both digits of "10".
    WriteAt(screen, kPanel.top, kSecondsColumn, RightAligned(std::to_string(n), 2),
            console.palette().TextColors);
    console.WaitSeconds(1);
    // Tested before the keyboard, so a signal leaves without flushing keys.
    if (console.platform().PendingSignal() != 0) return;
    if (console.KeyWaiting()) {
      console.FlushKeyboard();
      return;
    }
  }
}

}  // namespace korviden
