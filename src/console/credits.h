// The closing credits panel painted over the main screen at the normal end
// of a screen-mode run, and its countdown, which any key cuts short.
#pragma once

#include <cstdint>

#include "console/console.h"

namespace korviden {

/// Paints the panel with its shadow, leaving the rest of the screen as it was.
void PaintCreditsPanel(TextScreen& screen, const ScreenPalette& palette);

/// Discards waiting keys, then counts `seconds` down to 1 on the panel, one
/// WaitSeconds each, ending after the second in which a key was pressed (the
/// key is discarded). Returns early, with the signal pending, if one arrives.
void RunCountdown(Console& console, int16_t seconds);

}  // namespace korviden
