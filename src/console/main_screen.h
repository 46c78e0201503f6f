// The full screen the program works behind: title box, patterned desktop,
// status line with the abort key and the node number, and the scanning
// window whose moving parts progress.h paints.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/palette.h"
#include "console/text_screen.h"

namespace korviden {

/// Where the progress bar starts on row 13, and where the values after the
/// labels of rows 10 and 11 start.
inline constexpr int kBarColumn = 22;
inline constexpr int kValueColumn = 37;

/// Paints the whole main screen for `subject` ("Files") and `nodeNumber`.
void DrawMainScreen(TextScreen& screen, const ScreenPalette& palette, std::string_view subject,
                    int16_t nodeNumber);

}  // namespace korviden
