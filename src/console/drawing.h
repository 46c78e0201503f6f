// The painting toolkit every screen of the console is drawn with: texts at
// a position in a colour pair, framed boxes and the shadows they cast, and
// texts centred or right-aligned in a field. It changes the text screen
// only; the screen's current colours are left at the pair painted with last.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/palette.h"
#include "console/text_screen.h"

namespace korviden {

/// Makes `pair` the colours of the writes that follow.
void SetColors(TextScreen& screen, const ColorPair& pair);
/// Writes `text` from row `row`, column `column`, in the current colours.
void WriteAt(TextScreen& screen, int row, int column, std::string_view text);
/// Writes `text` from row `row`, column `column`, in `colors`.
void WriteAt(TextScreen& screen, int row, int column, std::string_view text,
             const ColorPair& colors);

/// `count` copies of the code page 437 character `ch`.
std::string Repeat(uint8_t ch, int count);

/// The characters a frame is drawn with, in code page 437.
struct FrameLines {
  uint8_t topLeft;
  uint8_t horizontal;
  uint8_t topRight;
  uint8_t vertical;
  uint8_t bottomLeft;
  uint8_t bottomRight;
};
inline constexpr FrameLines kSingleLines{218, 196, 191, 179, 192, 217};  ///< ┌─┐│└┘
inline constexpr FrameLines kDoubleLines{201, 205, 187, 186, 200, 188};  ///< ╔═╗║╚╝

/// A framed box: its top left corner and the size of what lies inside the frame.
struct Box {
  int top;
  int left;
  int insideRows;
  int insideColumns;
  FrameLines lines = kDoubleLines;

  int Bottom() const { return top + insideRows + 1; }
  int Right() const { return left + insideColumns + 1; }
};

/// Paints the box in `colors`: its frame, and blanks inside it.
void DrawBox(TextScreen& screen, const Box& box, const ColorPair& colors);

/// Rewrites the cells of row `row`, columns `first` to `last`, with the
/// characters they hold, in the shadow colours.
void CastShadow(TextScreen& screen, const ScreenPalette& palette, int row, int first, int last);
/// The shadow of `box`, one row lower and two columns further right than the
/// box: two columns down its right side and one row along its bottom.
void CastShadow(TextScreen& screen, const ScreenPalette& palette, const Box& box);

/// Which side of a centred text gets the blank that does not share evenly.
enum class OddBlank { kLeft, kRight };

/// `text` centred in a field of `width` columns, cut to the field when longer.
std::string Centred(std::string_view text, int width, OddBlank odd);
/// The column from which the titles of boxes are centred on a row: (80 minus
/// the text's length) divided by 2, the remainder dropped.
int TitleColumn(std::string_view title);
/// `text` with blanks in front up to `width` characters.
std::string RightAligned(std::string_view text, int width);

}  // namespace korviden
