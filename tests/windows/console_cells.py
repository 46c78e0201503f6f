#!/usr/bin/env python3
"""The cells of a tmux pane in which wine's console shows korviden.exe.

Wine paints the console's light grey on black (attribute 7) in the
terminal's default colours, so a default colour here is taken as that PC
colour: light grey in front, black behind. Otherwise captures and screen
files are read as tests/terminal/cells.py reads them.

Commands (exit status 0 when the check holds, 1 when not, 2 on bad use):
  compare SCREENFILE CAPTURE [ROWS]  cell by cell, no blinking, no other
                                     attribute; ROWS names the screen rows
                                     the pane's rows show, as cells.py takes
                                     them ("1-23,25"); all 25 by default
  blank CAPTURE ROWS                 every cell of the pane's ROWS rows a
                                     blank, light grey on black
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "terminal"))
import cells  # noqa: E402

ROWS = 25


def pc_cell(cell):
    fg = 7 if cell.fg is None else cell.fg
    bg = 0 if cell.bg is None else cell.bg
    digit = lambda c: cells.DIGITS[c] if isinstance(c, int) and 0 <= c <= 15 else "?"
    return cell.ch, digit(fg), digit(bg), cell.blink or bool(cell.other)


def compare(screen_path, capture_path, rows=str(ROWS)):
    expected = cells.read_screen_file(screen_path)
    shown = cells.screen_rows(rows)
    grid = cells.parse_capture(cells.read(capture_path), len(shown))
    differences = []
    for r, screen_row in enumerate(shown):
        for c in range(cells.COLUMNS):
            ch, fg, bg, styled = pc_cell(grid[r][c])
            e = screen_row - 1
            want = (expected["text"][e][c], expected["fg"][e][c], expected["bg"][e][c])
            if (ch, fg, bg) != want or styled:
                differences.append("row %d col %d (screen row %d): expected %s, got %s%s" % (
                    r + 1, c + 1, screen_row, cells.describe(*want), cells.describe(ch, fg, bg),
                    " (styled)" if styled else ""))
    if differences:
        print("  %d cells differ from %s:" % (len(differences), screen_path))
        cells.report(differences)
    return 1 if differences else 0


def blank(capture_path, rows):
    grid = cells.parse_capture(cells.read(capture_path), rows)
    differences = ["row %d col %d: %s" % (r + 1, c + 1, cells.describe(*pc_cell(grid[r][c])[:3]))
                   for r in range(rows) for c in range(cells.COLUMNS)
                   if pc_cell(grid[r][c]) != (" ", "7", "0", False)]
    if differences:
        print("  %d cells are not light-grey-on-black blanks:" % len(differences))
        cells.report(differences)
    return 1 if differences else 0


def main(argv):
    try:
        if len(argv) in (4, 5) and argv[1] == "compare":
            return compare(*argv[2:])
        if len(argv) == 4 and argv[1] == "blank":
            return blank(argv[2], int(argv[3]))
    except (IndexError, ValueError) as error:
        print("  console_cells.py: %s" % error)
        return 2
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
