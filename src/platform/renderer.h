// Turns screen images into the bytes that show them on an ANSI terminal.
//
// A frame holds only what changed since the image the terminal last showed:
// the changed cells, with cursor moves and attribute changes kept short, in
// one buffer. The first frame, and the first after ShownScreen is forgotten,
// clears the terminal and paints every cell. Painting starts at the top left
// corner of the normal screen; what does not fit a smaller terminal is left
// out, and nothing wraps or scrolls. A terminal of one row less than the
// screen (24 rows) shows every row but the next-to-last, so that the last
// row, the status line, stays on the terminal's last. Every frame ends with
// the attributes reset and auto-wrap on, so that the terminal is sane
// between frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace korviden {

/// How cells become bytes on one terminal.
struct RenderStyle {
  /// Colours as SGR colour codes. Without, no colour code is sent: a light
  /// background shows as reverse video, a bright foreground (9 to 15) as
  /// bold; blinking stays.
  bool colour = true;
  bool utf8 = true;  ///< characters as UTF-8, else as ASCII stand-ins
};

struct TerminalSize {
  int rows = kScreenRows;
  int columns = kScreenColumns;
  friend bool operator==(const TerminalSize&, const TerminalSize&) = default;
};

/// What the renderer takes the terminal to show.
struct ShownScreen {
  bool valid = false;    ///< false: nothing below is trusted; the next frame repaints whole
  ScreenImage image;     ///< the image last sent (kept when forgotten, for the restore)
  TerminalSize size;     ///< the size it was painted at
  int cursorRow = 1;     ///< where the terminal's cursor is, in terminal cells
  int cursorColumn = 1;  ///< 0 when not known (left in the last column)
  bool cursorVisible = true;
};

/// Makes the next frame a whole repaint, as after a resize or a stop.
inline void ForgetShown(ShownScreen& shown) {
  shown.valid = false;
}

/// The bytes that bring the terminal from `shown` to `next` at `size`, and
/// `shown` updated to match. Empty when nothing would change.
std::string RenderFrame(const ScreenImage& next, TerminalSize size, const RenderStyle& style,
                        ShownScreen& shown);

/// The image row that row `displayRow` of a display of `displayRows` rows
/// shows. A display one row short of the screen leaves out the row above
/// the last, so that the last, the status line, stays in sight; every other
/// display shows the rows in order, as far as they fit.
int ImageRowShown(int displayRows, int displayRow);

/// The bytes that leave a terminal that shows `last`: attributes reset,
/// auto-wrap on, the cursor visible at the image's cursor, or at the start
/// of the line under the picture when the image hid it. Fits in 48 bytes.
std::string RestoreSequence(const ScreenImage& last, TerminalSize size);

/// What a terminal can do, as its environment tells.
struct TerminalTraits {
  bool canPaint = false;    ///< TERM is set and not "dumb"
  bool monochrome = false;  ///< NO_COLOR is set, or TERM names a monochrome terminal
  bool utf8 = false;        ///< the character locale is UTF-8
};

/// The environment values the traits come from; empty stands for unset.
struct TerminalEnvironment {
  std::string_view term;
  std::string_view noColor;  ///< NO_COLOR
  std::string_view lcAll;    ///< LC_ALL, LC_CTYPE and LANG, the first non-empty counts
  std::string_view lcCtype;
  std::string_view lang;
};

/// NO_COLOR asks every program for no colour when it is set to anything
/// but the empty text (given here as it is set, empty when unset).
bool AsksForNoColour(std::string_view noColor);

/// Monochrome terminals: TERM ending in "-mono" or "-m", and the VT52,
/// VT100, VT102 and VT220 ("vt100" and so on), which show no colour.
TerminalTraits TraitsOf(const TerminalEnvironment& environment);

}  // namespace korviden
