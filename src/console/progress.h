// The moving parts of the scanning window (spinner, percentage, bar, the
// file being read and the last file taken) and the "working on" box of the
// area pass. Percentage and bar are repainted only when their value changes.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/palette.h"
#include "console/text_screen.h"

namespace korviden {

struct ProgressState {
  int16_t spinnerIndex = 1;  ///< 1-based glyph to show next
  int16_t lastPercent = 0;
  int16_t lastBarLength = 0;
};

/// Record `count` (1 to `total`) of the file database was read and counted.
void UpdateProgress(TextScreen& screen, const ScreenPalette& palette, ProgressState& state,
                    int32_t count, int32_t total);
/// The 12-character name field of the file being read, on row 10.
void ShowScanningName(TextScreen& screen, const ScreenPalette& palette, std::string_view name12);
/// The 12-character name field of the last file taken, on row 11.
void ShowLastProcessed(TextScreen& screen, const ScreenPalette& palette, std::string_view name12);
/// The box that shows the header file being worked on.
void DrawWorkingBox(TextScreen& screen, const ScreenPalette& palette);
/// Shows a header file name ("12.HDR") centred in the box.
void ShowWorkingName(TextScreen& screen, const ScreenPalette& palette, std::string_view name);

}  // namespace korviden
