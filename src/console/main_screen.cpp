#include "console/main_screen.h"

#include <cstdlib>
#include <string>
#include <string_view>

#include "console/drawing.h"
#include "console/number_text.h"
#include "identity.h"

namespace korviden {

namespace {

// The scanning window, centred below the title box.
constexpr Box kWindow{.top = 8, .left = 19, .insideRows = 6, .insideColumns = 41};
// The title box across the top, its title line inside.
constexpr Box kTitleBox{
    .top = 1, .left = 1, .insideRows = 1, .insideColumns = 78, .lines = kSingleLines};
constexpr uint8_t kDesktopChar = 176;

// The title line holds the title and the notice inside the title box, a
// blank at each end.
static_assert(kProgramTitle.size() + kMakerNotice.size() <= 76);
// The status line holds the longest node text ("Node:-32768") and the
// contact line in the room DrawNodeText shares out.
static_assert(std::string_view("Node:-32768").size() + kMakerContact.size() <= 69);

std::string TitleLine() {
  std::string line = " ";
  line += kProgramTitle;
  line += std::string(76 - kProgramTitle.size() - kMakerNotice.size(), ' ');
  line += kMakerNotice;
  line += ' ';
  return line;
}

// "Node: 1", "Node:-3".
std::string NodeText(int16_t nodeNumber) {
  return "Node:" + NumberText(nodeNumber);
}

// x / 2 rounded to the nearest whole number, a half to the even neighbour.
int HalvedToEven(int x) {
  int half = x / 2;
  if (x % 2 != 0 && half % 2 != 0) half += x > 0 ? 1 : -1;
  return half;
}

void DrawTitleBox(TextScreen& screen, const ScreenPalette& palette) {
  DrawBox(screen, kTitleBox, palette.TitleColors);
  WriteAt(screen, kTitleBox.top + 1, kTitleBox.left + 1, TitleLine());
}

void DrawDesktop(TextScreen& screen, const ScreenPalette& palette) {
  const std::string pattern = Repeat(kDesktopChar, kScreenColumns);
  for (int row = 4; row <= 24; ++row) WriteAt(screen, row, 1, pattern, palette.DesktopColors);
}

void DrawStatusLine(TextScreen& screen, const ScreenPalette& palette) {
  WriteAt(screen, 25, 1, std::string(kScreenColumns, ' '), palette.StatusColors);
  WriteAt(screen, 25, 1, "ESC", palette.KeyColors);
  WriteAt(screen, 25, 4, "-Abort", palette.StatusColors);
  WriteAt(screen, 25, kScreenColumns + 1 - static_cast<int>(kMakerContact.size()), kMakerContact);
}

// The window's shadow falls on the desktop pattern only, so casting it
// leaves the pattern's characters, darkened.
void DrawScanningWindow(TextScreen& screen, const ScreenPalette& palette,
                        std::string_view subject) {
  DrawBox(screen, kWindow, palette.FrameColors);
  CastShadow(screen, palette, kWindow);
  const std::string title = " Scanning " + std::string(subject) + " ";
  WriteAt(screen, kWindow.top, TitleColumn(title), title, palette.TextColors);
}

void DrawProgressRow(TextScreen& screen, const ScreenPalette& palette) {
  constexpr ScanningWindowCells w = kScanningWindow;
  const std::string blanks(w.percentColumn - (w.barColumn + w.barCells), ' ');
  WriteAt(screen, w.progressRow, w.barColumn, Repeat(178, w.barCells) + blanks + "  0%",
          palette.TextColors);
  WriteAt(screen, w.progressRow, w.spinnerColumn, "\\");
}

void DrawLabels(TextScreen& screen, const ScreenPalette& palette) {
  constexpr ScanningWindowCells w = kScanningWindow;
  WriteAt(screen, w.scanningRow, w.labelColumn, "      Scanning: ", palette.TextColors);
  WriteAt(screen, w.lastProcessedRow, w.labelColumn, "Last processed: ");
}

void DrawNodeText(TextScreen& screen, const ScreenPalette& palette, int16_t nodeNumber) {
  const std::string text = NodeText(nodeNumber);
  const int room = 71 - static_cast<int>(text.size()) - static_cast<int>(kMakerContact.size());
  WriteAt(screen, 25, 9 + HalvedToEven(room), text, palette.StatusColors);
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

}  // namespace korviden
