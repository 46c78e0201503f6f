// The program's own 80 x 25 text screen: a grid of cells (character in code
// page 437, colours, blink) with a current colour pair, a cursor and its
// visibility. Painting changes the grid only; Console brings the terminal
// up to date from it. Every cell can be read back.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/platform.h"

namespace korviden {

class TextScreen {
 public:
  /// Every cell becomes a blank in the current colours; the cursor goes home.
  void ClearScreen();
  void SetCursorVisible(bool visible);
  /// Foreground 0 to 15 (16 to 31 blinks), background 0 to 7.
  void SetColors(int16_t foreground, int16_t background);
  /// Row 1 to 25, column 1 to 80.
  void MoveTo(int row, int column);
  /// Writes each character at the cursor in the current colours; past
  /// column 80 it goes on at column 1 of the next row. Writing the last cell
  /// of the screen never scrolls; what would follow it is dropped.
  void WriteText(std::string_view text);
  /// The character held by a cell.
  uint8_t CharAt(int row, int column) const { return image_.At(row, column).ch; }
  /// The whole cell, colours included.
  const ScreenCell& CellAt(int row, int column) const { return image_.At(row, column); }

  int CursorRow() const { return image_.cursorRow; }
  int CursorColumn() const { return image_.cursorColumn; }
  const ScreenImage& Image() const { return image_; }
  /// Counts every change, so that a renderer can tell whether to redraw.
  uint64_t Version() const { return version_; }

 private:
  ScreenImage image_;
  uint8_t foreground_ = 7;
  uint8_t background_ = 0;
  bool pastEnd_ = false;  ///< the last cell of the screen was written
  uint64_t version_ = 0;
};

}  // namespace korviden
