// The full screen the program works behind: title box, patterned desktop,
// status line with the abort key and the node number, and the scanning
// window whose moving parts progress.h paints.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/palette.h"
#include "console/text_screen.h"

namespace korviden {

/// The cells of the scanning window that the main screen paints first and
/// progress.h repaints as the scan goes on.
struct ScanningWindowCells {
  int scanningRow = 10;       ///< "Scanning:" and the file being read
  int lastProcessedRow = 11;  ///< "Last processed:" and the last file taken
  int labelColumn = 21;       ///< where both labels start
  int valueColumn = 37;       ///< where both 12-character name fields start
  int progressRow = 13;       ///< the bar, the percentage and the spinner
  int barColumn = 22;
  int barCells = 28;
  int percentColumn = 52;  ///< three digits, right-aligned, then "%"
  int spinnerColumn = 58;
};
inline constexpr ScanningWindowCells kScanningWindow{};

/// Paints the whole main screen for `subject` ("Files") and `nodeNumber`.
void DrawMainScreen(TextScreen& screen, const ScreenPalette& palette, std::string_view subject,
                    int16_t nodeNumber);

}  // namespace korviden
