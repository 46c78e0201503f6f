#include "platform/renderer.h"

#include <algorithm>
#include <cctype>
#include <vector>

#include "platform/cp437.h"

namespace korviden {

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, light
// grey) to ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Skipping this many unchanged cells is cheaper by writing them again than
// by a cursor move.
constexpr int kLongestRewrite = 3;

// SGR state of the terminal; -1 is the terminal's default colour.
struct Attributes {
  int fg = -1;
  int bg = -1;
  bool bold = false;
  bool blink = false;
  bool reverse = false;
  friend bool operator==(const Attributes&, const Attributes&) = default;
};

Attributes AttributesOf(const ScreenCell& cell, const RenderStyle& style) {
  Attributes a;
  const int colour = cell.fg & 15;
  a.blink = (cell.fg & 16) != 0;
  if (style.colour) {
    a.fg = colour < 8 ? 30 + kPcToAnsi[colour] : 90 + kPcToAnsi[colour - 8];
    a.bg = 40 + kPcToAnsi[cell.bg & 7];
  } else {
    a.reverse = (cell.bg & 7) != 0;
    a.bold = colour >= 9;  // dark grey stays plain: shadows must not stand out
  }
  return a;
}

void AppendNumber(std::string& out, int n) {
  out += std::to_string(n);
}

void AppendCursorPosition(std::string& out, int row, int column) {
  out += "\x1b[";
  if (row != 1 || column != 1) AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
}

// The frame being built, with what the terminal will be in once the bytes
// so far have been shown.
struct Painter {
  Painter(TerminalSize terminalSize, const RenderStyle& renderStyle)
      : size(terminalSize), style(renderStyle) {}

  std::string out;
  TerminalSize size;
  const RenderStyle& style;
  bool rowKnown = false;
  bool columnKnown = false;
  int row = 1;
  int column = 1;
  bool attributesKnown = false;
  Attributes attributes;

  void MoveTo(int toRow, int toColumn) {
    if (rowKnown && toRow == row && columnKnown && toColumn == column) return;
    if (rowKnown && toColumn == 1 && toRow == row) {
      out += '\r';
    } else if (rowKnown && toColumn == 1 && toRow == row + 1) {
      out += "\r\n";  // never from the terminal's last row, so it never scrolls
    } else if (rowKnown && columnKnown && toRow == row && toColumn > column) {
      out += "\x1b[";
      if (toColumn - column > 1) AppendNumber(out, toColumn - column);
      out += 'C';
    } else {
      AppendCursorPosition(out, toRow, toColumn);
    }
    rowKnown = columnKnown = true;
    row = toRow;
    column = toColumn;
  }

  // Removing an attribute takes a reset (which every terminal knows), after
  // which the wanted ones are set again.
  void SetAttributes(const Attributes& want) {
    if (attributesKnown && want == attributes) return;
    const Attributes& is = attributes;
    const bool reset = !attributesKnown || (is.bold && !want.bold) || (is.blink && !want.blink) ||
                       (is.reverse && !want.reverse) || (is.fg >= 0 && want.fg < 0) ||
                       (is.bg >= 0 && want.bg < 0);
    const Attributes from = reset ? Attributes{} : attributes;
    std::vector<int> codes;
    if (reset) codes.push_back(0);
    if (want.bold && !from.bold) codes.push_back(1);
    if (want.blink && !from.blink) codes.push_back(5);
    if (want.reverse && !from.reverse) codes.push_back(7);
    if (want.fg != from.fg) codes.push_back(want.fg);
    if (want.bg != from.bg) codes.push_back(want.bg);
    out += "\x1b[";
    for (size_t i = 0; i < codes.size(); ++i) {
      if (i > 0) out += ';';
      AppendNumber(out, codes[i]);
    }
    out += 'm';
    attributesKnown = true;
    attributes = want;
  }

  // With auto-wrap off the cursor stays in the last column after writing it;
  // where exactly is not trusted.
  void Put(const ScreenCell& cell) {
    SetAttributes(AttributesOf(cell, style));
    AppendCp437Glyph(out, cell.ch, style.utf8);
    if (column < size.columns) {
      ++column;
    } else {
      columnKnown = false;
    }
  }

  // True when the cells from the cursor up to `toColumn` of its row, which
  // shows `imageRow`, can be written again, cheaper than moving over them.
  bool CanRewriteUpTo(const ScreenImage& image, int imageRow, int toColumn) const {
    if (!rowKnown || !columnKnown || !attributesKnown) return false;
    if (toColumn <= column || toColumn - column > kLongestRewrite) return false;
    for (int c = column; c < toColumn; ++c) {
      if (!(AttributesOf(image.At(imageRow, c), style) == attributes)) return false;
    }
    return true;
  }
};

TerminalSize Sane(TerminalSize size) {
  return {std::max(size.rows, 1), std::max(size.columns, 1)};
}

int VisibleRows(TerminalSize size) {
  return std::min(size.rows, kScreenRows);
}
int VisibleColumns(TerminalSize size) {
  return std::min(size.columns, kScreenColumns);
}

// The image's cursor, kept inside the image and the terminal. On a terminal
// one row short, the cursor of the last row stays on the terminal's last.
void ClippedCursor(const ScreenImage& image, TerminalSize size, int* row, int* column) {
  *row = std::clamp(image.cursorRow, 1, VisibleRows(size));
  *column = std::clamp(image.cursorColumn, 1, VisibleColumns(size));
}

bool AnyCellChanged(const ScreenImage& next, const ShownScreen& shown) {
  const int rows = VisibleRows(shown.size);
  const int columns = VisibleColumns(shown.size);
  for (int r = 1; r <= rows; ++r) {
    const int imageRow = ImageRowShown(shown.size.rows, r);
    for (int c = 1; c <= columns; ++c) {
      if (next.At(imageRow, c) != shown.image.At(imageRow, c)) return true;
    }
  }
  return false;
}

}  // namespace

// The row left out on a display one row short holds only the background.
int ImageRowShown(int displayRows, int displayRow) {
  const bool oneShort = displayRows == kScreenRows - 1;
  return oneShort && displayRow == kScreenRows - 1 ? kScreenRows : displayRow;
}

std::string RenderFrame(const ScreenImage& next, TerminalSize size, const RenderStyle& style,
                        ShownScreen& shown) {
  size = Sane(size);
  const bool whole = !shown.valid || !(shown.size == size);
  Painter p(size, style);
  bool cursorVisible = shown.cursorVisible;
  const bool painting = whole || AnyCellChanged(next, shown);
  if (whole) {
    p.out += "\x1b[0m\x1b[?25l\x1b[?7l\x1b[H\x1b[2J";
    p.attributesKnown = p.rowKnown = p.columnKnown = true;
    cursorVisible = false;
  } else {
    p.rowKnown = p.attributesKnown = true;
    p.columnKnown = shown.cursorColumn > 0;
    p.row = shown.cursorRow;
    p.column = shown.cursorColumn;
    if (painting) {
      if (cursorVisible) p.out += "\x1b[?25l";  // no cursor flitting over the cells
      cursorVisible = false;
      p.out += "\x1b[?7l";
    }
  }
  if (painting) {
    for (int r = 1; r <= VisibleRows(size); ++r) {
      const int imageRow = ImageRowShown(size.rows, r);
      for (int c = 1; c <= VisibleColumns(size); ++c) {
        if (!whole && next.At(imageRow, c) == shown.image.At(imageRow, c)) continue;
        if (p.row == r && p.CanRewriteUpTo(next, imageRow, c)) {
          while (p.column < c) p.Put(next.At(imageRow, p.column));
        } else {
          p.MoveTo(r, c);
        }
        p.Put(next.At(imageRow, c));
      }
    }
    if (!(p.attributes == Attributes{})) p.out += "\x1b[0m";
    p.out += "\x1b[?7h";
  }
  if (next.cursorVisible) {
    int row = 1;
    int column = 1;
    ClippedCursor(next, size, &row, &column);
    p.MoveTo(row, column);
    if (!cursorVisible) p.out += "\x1b[?25h";
  } else if (cursorVisible) {
    p.out += "\x1b[?25l";
  }
  shown.valid = true;
  shown.image = next;
  shown.size = size;
  shown.cursorVisible = next.cursorVisible;
  shown.cursorRow = p.row;
  shown.cursorColumn = p.columnKnown ? p.column : 0;
  return std::move(p.out);
}

std::string RestoreSequence(const ScreenImage& last, TerminalSize size) {
  size = Sane(size);
  std::string out = "\x1b[0m\x1b[?7h";
  if (last.cursorVisible) {
    int row = 1;
    int column = 1;
    ClippedCursor(last, size, &row, &column);
    AppendCursorPosition(out, row, column);
  } else {
    AppendCursorPosition(out, VisibleRows(size), 1);
    out += "\r\n";
  }
  out += "\x1b[?25h";
  return out;
}

namespace {

bool EndsWith(std::string_view text, std::string_view tail) {
  return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

bool NamesMonochromeTerminal(std::string_view term) {
  if (EndsWith(term, "-mono") || EndsWith(term, "-m")) return true;
  return term == "vt52" || term == "vt100" || term == "vt102" || term == "vt220";
}

bool NamesUtf8(std::string_view locale) {
  std::string lower;
  for (char c : locale) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return lower.find("utf-8") != std::string::npos || lower.find("utf8") != std::string::npos;
}

}  // namespace

bool AsksForNoColour(std::string_view noColor) {
  return !noColor.empty();
}

TerminalTraits TraitsOf(const TerminalEnvironment& environment) {
  TerminalTraits traits;
  traits.canPaint = !environment.term.empty() && environment.term != "dumb";
  traits.monochrome =
      AsksForNoColour(environment.noColor) || NamesMonochromeTerminal(environment.term);
  std::string_view locale = environment.lcAll;
  if (locale.empty()) locale = environment.lcCtype;
  if (locale.empty()) locale = environment.lang;
  traits.utf8 = NamesUtf8(locale);
  return traits;
}

}  // namespace korviden
