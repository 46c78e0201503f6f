/*
 * Builds the console's drawing operations from two steps on the text screen: set the current
 * colours, then write at a position. Boxes and shadows are composed as strings and written row by
 * row, and the field helpers only build strings or compute a column. The overloads that take
 * colours leave them current, and callers rely on this to write further texts without naming them
 * again.
 */
#include "console/drawing.h"

#include <algorithm>

namespace korviden {

void SetColors(TextScreen& screen, const ColorPair& pair) {
  screen.SetColors(pair.fg, pair.bg);
}

void WriteAt(TextScreen& screen, int row, int column, std::string_view text) {
  screen.MoveTo(row, column);
  screen.WriteText(text);
}

void WriteAt(TextScreen& screen, int row, int column, std::string_view text,
             const ColorPair& colors) {
  SetColors(screen, colors);
  WriteAt(screen, row, column, text);
}

std::string Repeat(uint8_t ch, int count) {
  // A negative count gives an empty string instead of wrapping round to a huge size; Centred and
  // RightAligned depend on this.
  return std::string(static_cast<size_t>(std::max(count, 0)), static_cast<char>(ch));
}

namespace {

// One row of a frame: the left end, `inside` fillings, the right end.
std::string FrameRow(uint8_t left, uint8_t filling, uint8_t right, int inside) {
  std::string row(1, static_cast<char>(left));
  row += Repeat(filling, inside);
  row += static_cast<char>(right);
  return row;
}

}  // namespace

void DrawBox(TextScreen& screen, const Box& box, const ColorPair& colors) {
  const FrameLines& l = box.lines;
  SetColors(screen, colors);
  WriteAt(screen, box.top, box.left,
          FrameRow(l.topLeft, l.horizontal, l.topRight, box.insideColumns));
  const std::string side = FrameRow(l.vertical, ' ', l.vertical, box.insideColumns);
  // The frame's first and last rows are written separately, so a box with no inside rows skips
  // this loop.
  for (int row = box.top + 1; row < box.Bottom(); ++row) WriteAt(screen, row, box.left, side);
  WriteAt(screen, box.Bottom(), box.left,
          FrameRow(l.bottomLeft, l.horizontal, l.bottomRight, box.insideColumns));
}

void CastShadow(TextScreen& screen, const ScreenPalette& palette, int row, int first, int last) {
  std::string kept;
  for (int column = first; column <= last; ++column) {
    // The characters are collected before anything is written, since the text screen offers no
    // recolouring here, only rewriting.
    kept += static_cast<char>(screen.CharAt(row, column));
  }
  WriteAt(screen, row, first, kept, palette.ShadowColors);
}

void CastShadow(TextScreen& screen, const ScreenPalette& palette, const Box& box) {
  const int shadowRow = box.Bottom() + 1;
  const int right = box.Right();
  // Starts one row below the top, and the bottom row is cast separately. For top 4, left 6 and a 2
  // by 3 inside, columns 11 and 12 darken in rows 5 to 7, then row 8 from column 8 to 12.
  for (int row = box.top + 1; row < shadowRow; ++row) {
    CastShadow(screen, palette, row, right + 1, right + 2);
  }
  CastShadow(screen, palette, shadowRow, box.left + 2, right + 2);
}

std::string Centred(std::string_view text, int width, OddBlank odd) {
  text = text.substr(0, static_cast<size_t>(std::max(width, 0)));
  const int spare = width - static_cast<int>(text.size());
  // With "ab" in 7 columns 5 blanks are spare: kLeft puts 3 in front, kRight 2. The resize below
  // supplies the rest.
  std::string field = Repeat(' ', odd == OddBlank::kLeft ? (spare + 1) / 2 : spare / 2);
  field += text;
  field.resize(static_cast<size_t>(std::max(width, 0)), ' ');
  return field;
}

int TitleColumn(std::string_view title) {
  return (kScreenColumns - static_cast<int>(title.size())) / 2;
}

std::string RightAligned(std::string_view text, int width) {
  // A text longer than the field is kept whole, not cut: "1234" in 3 columns stays "1234".
  std::string field = Repeat(' ', width - static_cast<int>(text.size()));
  field += text;
  return field;
}

}  // namespace korviden
