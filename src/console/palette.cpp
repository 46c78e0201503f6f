/*
 * Holds both colour sets as constants and returns one by value, so callers share no state.
 */
#include "console/palette.h"

namespace korviden {

ScreenPalette ChoosePalette(bool monochrome) {
  if (monochrome) {
    // Designated initialisers must keep the order in which ScreenPalette declares its members.
    return ScreenPalette{
        .TitleColors = {0, 7},
        .FrameColors = {15, 0},
        .TextColors = {7, 0},
        .StatusColors = {0, 7},
        .DesktopColors = {7, 0},
        .ShadowColors = {7, 0},
        .KeyColors = {7, 0},
        .BarColors = {15, 0},
    };
  }
  return ScreenPalette{
      .TitleColors = {1, 3},
      .FrameColors = {10, 1},
      .TextColors = {15, 1},
      .StatusColors = {0, 7},
      .DesktopColors = {7, 0},
      .ShadowColors = {8, 0},
      .KeyColors = {4, 7},
      .BarColors = {14, 1},
  };
}

}  // namespace korviden
