// The colour pairs every element of every screen is painted with, chosen
// once at start-up: a colour set, or a monochrome set for a display that
// shows no colours. Read-only afterwards.
#pragma once

#include <cstdint>

namespace korviden {

struct ColorPair {
  int16_t fg = 7;  ///< 0 to 15 (16 to 31 blinks)
  int16_t bg = 0;  ///< 0 to 7
  friend bool operator==(const ColorPair&, const ColorPair&) = default;
};

struct ScreenPalette {
  ColorPair TitleColors;    ///< the title box, rows 1 to 3
  ColorPair FrameColors;    ///< frames of windows, boxes and the credits panel
  ColorPair TextColors;     ///< text inside windows and boxes
  ColorPair StatusColors;   ///< the status line
  ColorPair DesktopColors;  ///< the background pattern
  ColorPair ShadowColors;   ///< shadows cast by windows and boxes
  ColorPair KeyColors;      ///< the key name on the status line
  ColorPair BarColors;      ///< the filled part of the progress bar
};

/// The monochrome set when `monochrome`, the colour set otherwise.
ScreenPalette ChoosePalette(bool monochrome);

}  // namespace korviden
