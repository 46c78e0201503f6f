/*
 * Changes the cell grid, the cursor and the current colours in memory. Colours and position set by
 * earlier calls decide where and how WriteText paints, and version_ lets a renderer notice
 * changes.
 */
#include "console/text_screen.h"

#include <algorithm>

namespace korviden {

void TextScreen::ClearScreen() {
  for (ScreenCell& cell : image_.cells) cell = ScreenCell{' ', foreground_, background_};
  image_.cursorRow = 1;
  image_.cursorColumn = 1;
  pastEnd_ = false;
  ++version_;
}

void TextScreen::SetCursorVisible(bool visible) {
  if (image_.cursorVisible == visible) return;
  image_.cursorVisible = visible;
  ++version_;
}

void TextScreen::SetColors(int16_t foreground, int16_t background) {
  // The masks wrap values outside the range: foreground 32 becomes 0, while 16 to 31 keep their
  // blink bit.
  foreground_ = static_cast<uint8_t>(foreground & 31);
  background_ = static_cast<uint8_t>(background & 7);
}

void TextScreen::MoveTo(int row, int column) {
  image_.cursorRow = std::clamp(row, 1, kScreenRows);
  image_.cursorColumn = std::clamp(column, 1, kScreenColumns);
  // Any move, even to the last cell itself, lets writing go on after that cell was filled.
  pastEnd_ = false;
  ++version_;
}

void TextScreen::WriteText(std::string_view text) {
  for (char c : text) {
    if (pastEnd_) return;
    image_.At(image_.cursorRow, image_.cursorColumn) =
        ScreenCell{static_cast<uint8_t>(c), foreground_, background_};
    if (image_.cursorColumn < kScreenColumns) {
      ++image_.cursorColumn;
    } else if (image_.cursorRow < kScreenRows) {
      image_.cursorColumn = 1;
      ++image_.cursorRow;
    } else {
      pastEnd_ = true;  // the cursor stays in the last cell; nothing scrolls
    }
  }
  if (!text.empty()) ++version_;
}

}  // namespace korviden
