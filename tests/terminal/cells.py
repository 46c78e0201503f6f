#!/usr/bin/env python3
"""The cells of a tmux pane, from `tmux capture-pane -p -e -N`.

A capture becomes a grid of cells: the character, the foreground and the
background as PC colour numbers (0 black, 1 blue, 2 green, 3 cyan, 4 red,
5 magenta, 6 brown, 7 light grey, 8 dark grey ... 15 white; None for the
terminal's default colour), blinking, and any other attribute by name.
Cells the capture leaves out (never written) are default blanks.

Screen files (tests/terminal/expected/*.txt) hold one screen in three
sections, each a line "[text]", "[fg]" or "[bg]" followed by one line per
row, every row framed by "|" so that trailing blanks survive editors:
  [text]  the characters (code page 437 glyphs as UTF-8)
  [fg]    0-9 A-F: colours 0 to 15; G-V: colours 0 to 15 blinking (the PC's
          foreground 16 to 31); ".": default; "?": none of these
  [bg]    0-7: colours 0 to 7; 8-F: bright backgrounds, which a PC screen
          does not have; ".": default; "?": none of these
Lines starting with "#" are comments.

Commands (exit status 0 when the check holds, 1 when not, 2 on bad use):
  compare SCREENFILE CAPTURE ROWS   the first ROWS rows cell by cell; ROWS
                                    may instead list the screen file's rows
                                    that the capture's rows show, in order
                                    ("1-23,25": rows 1 to 23, then row 25)
  blank CAPTURE ROWS                every cell a blank, light grey on black
                                    (or the default colours), no attribute
  plain CAPTURE ROW COLUMN TEXT     TEXT stands there in the default colours
                                    with no attribute
  dump CAPTURE ROWS OUTFILE         writes the capture as a screen file
"""

import re
import sys

COLUMNS = 80
DIGITS = "0123456789ABCDEFGHIJKLMNOPQRSTUV"
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]  # black red green yellow blue magenta cyan white
SGR = re.compile(r"\x1b\[([0-9;:]*)m")
OTHER_ESCAPE = re.compile(r"\x1b(\[[0-9;:?<=>]*[ -/]*[@-~]|\][^\x07\x1b]*(\x07|\x1b\\)|.)")
OTHER_NAMES = {1: "bold", 2: "dim", 3: "italic", 4: "underline", 7: "reverse", 8: "hidden",
               9: "strikethrough", 21: "double-underline", 53: "overline"}
OTHER_OFF = {22: ("bold", "dim"), 23: ("italic",), 24: ("underline", "double-underline"),
             27: ("reverse",), 28: ("hidden",), 29: ("strikethrough",), 55: ("overline",)}


class Cell:
    __slots__ = ("ch", "fg", "bg", "blink", "other")

    def __init__(self, ch=" ", fg=None, bg=None, blink=False, other=()):
        self.ch, self.fg, self.bg, self.blink, self.other = ch, fg, bg, blink, frozenset(other)

    def fg_digit(self):
        if self.fg is None:
            return "?" if self.blink else "."
        if not isinstance(self.fg, int) or not 0 <= self.fg <= 15:
            return "?"
        return DIGITS[self.fg + (16 if self.blink else 0)]

    def bg_digit(self):
        if self.bg is None:
            return "."
        return DIGITS[self.bg] if isinstance(self.bg, int) and 0 <= self.bg <= 15 else "?"


def _pc_of_ansi(index):
    """A colour of the 16-colour ANSI palette (0-15) as a PC colour."""
    return ANSI_TO_PC[index] if index < 8 else 8 + ANSI_TO_PC[index - 8]


def _extended_colour(codes, i):
    """38;5;n or 38;2;r;g;b from codes[i]; the colour and the next index."""
    if i + 1 < len(codes) and codes[i + 1] == 5 and i + 2 < len(codes):
        n = codes[i + 2]
        return (_pc_of_ansi(n) if n < 16 else "256:%d" % n), i + 3
    if i + 1 < len(codes) and codes[i + 1] == 2 and i + 4 < len(codes):
        return "rgb:%d,%d,%d" % tuple(codes[i + 2:i + 5]), i + 5
    return "?", len(codes)


class Pen:
    def __init__(self):
        self.reset()

    def reset(self):
        self.fg, self.bg, self.blink, self.other = None, None, False, set()

    def apply(self, params):
        codes = [int(p.split(":")[0]) if p.split(":")[0] else 0 for p in params.split(";")]
        i = 0
        while i < len(codes):
            c = codes[i]
            i += 1
            if c == 0:
                self.reset()
            elif c in (5, 6):
                self.blink = True
            elif c == 25:
                self.blink = False
            elif c in OTHER_NAMES:
                self.other.add(OTHER_NAMES[c])
            elif c in OTHER_OFF:
                self.other.difference_update(OTHER_OFF[c])
            elif 30 <= c <= 37:
                self.fg = _pc_of_ansi(c - 30)
            elif 90 <= c <= 97:
                self.fg = _pc_of_ansi(c - 90 + 8)
            elif c == 39:
                self.fg = None
            elif 40 <= c <= 47:
                self.bg = _pc_of_ansi(c - 40)
            elif 100 <= c <= 107:
                self.bg = _pc_of_ansi(c - 100 + 8)
            elif c == 49:
                self.bg = None
            elif c in (38, 48):
                colour, i = _extended_colour(codes, i - 1)
                if c == 38:
                    self.fg = colour
                else:
                    self.bg = colour

    def cell(self, ch):
        return Cell(ch, self.fg, self.bg, self.blink, self.other)


def parse_capture(text, rows):
    """The grid of a capture: `rows` rows of COLUMNS cells. The pen carries
    over from one line to the next, as tmux writes it."""
    pen = Pen()
    grid = []
    for line in text.split("\n")[:rows]:
        row = []
        pos = 0
        while pos < len(line):
            if line[pos] == "\x1b":
                m = SGR.match(line, pos)
                if m:
                    pen.apply(m.group(1))
                    pos = m.end()
                    continue
                m = OTHER_ESCAPE.match(line, pos)
                pos = m.end() if m else pos + 1
                continue
            row.append(pen.cell(line[pos]))
            pos += 1
        grid.append((row + [Cell() for _ in range(COLUMNS)])[:COLUMNS])
    while len(grid) < rows:
        grid.append([Cell() for _ in range(COLUMNS)])
    return grid


def read_screen_file(path):
    sections = {}
    current = None
    with open(path, encoding="utf-8") as f:
        for number, raw in enumerate(f, 1):
            line = raw.rstrip("\n")
            if line.startswith("#") or not line.strip():
                continue
            if line in ("[text]", "[fg]", "[bg]"):
                current = sections.setdefault(line[1:-1], [])
                continue
            if current is None or len(line) != COLUMNS + 2 or line[0] != "|" or line[-1] != "|":
                raise ValueError("%s:%d: not a framed row of %d cells" % (path, number, COLUMNS))
            current.append(line[1:-1])
    for name in ("text", "fg", "bg"):
        if name not in sections:
            raise ValueError("%s: no [%s] section" % (path, name))
    if not len(sections["text"]) == len(sections["fg"]) == len(sections["bg"]):
        raise ValueError("%s: the sections have different numbers of rows" % path)
    return sections


def describe(ch, fg, bg, other=()):
    text = "%r fg %s bg %s" % (ch, fg, bg)
    return text + (" +" + ",".join(sorted(other)) if other else "")


def report(differences, limit=25):
    for line in differences[:limit]:
        print("  " + line)
    if len(differences) > limit:
        print("  ... and %d more" % (len(differences) - limit))


def screen_rows(rows):
    """The screen file's rows (from 1) that a capture's rows show: "25" is
    rows 1 to 25, "1-23,25" rows 1 to 23 and then row 25."""
    if rows.isdigit():
        return list(range(1, int(rows) + 1))
    shown = []
    for part in rows.split(","):
        first, _, last = part.partition("-")
        shown += range(int(first), int(last or first) + 1)
    return shown


def compare(screen_path, capture_path, rows):
    expected = read_screen_file(screen_path)
    shown = screen_rows(rows)
    if max(shown) > len(expected["text"]):
        print("  %s has only %d rows" % (screen_path, len(expected["text"])))
        return 1
    grid = parse_capture(read(capture_path), len(shown))
    differences = []
    for r, screen_row in enumerate(shown):
        for c in range(COLUMNS):
            cell = grid[r][c]
            e = screen_row - 1
            want = (expected["text"][e][c], expected["fg"][e][c], expected["bg"][e][c])
            got = (cell.ch, cell.fg_digit(), cell.bg_digit())
            if want != got or cell.other:
                differences.append("row %d col %d (screen row %d): expected %s, got %s" % (
                    r + 1, c + 1, screen_row, describe(*want), describe(*got, cell.other)))
    if differences:
        print("  %d cells differ from %s:" % (len(differences), screen_path))
        report(differences)
    return 1 if differences else 0


def blank(capture_path, rows):
    grid = parse_capture(read(capture_path), rows)
    differences = []
    for r in range(rows):
        for c in range(COLUMNS):
            cell = grid[r][c]
            if (cell.ch != " " or cell.fg not in (None, 7) or cell.bg not in (None, 0)
                    or cell.blink or cell.other):
                differences.append("row %d col %d: %s" % (
                    r + 1, c + 1, describe(cell.ch, cell.fg_digit(), cell.bg_digit(), cell.other)))
    if differences:
        print("  %d cells are not light-grey-on-black blanks:" % len(differences))
        report(differences)
    return 1 if differences else 0


def plain(capture_path, row, column, text):
    grid = parse_capture(read(capture_path), row)
    cells = grid[row - 1][column - 1:column - 1 + len(text)]
    shown = "".join(cell.ch for cell in cells)
    styled = [describe(cell.ch, cell.fg_digit(), cell.bg_digit(), cell.other)
              for cell in cells if cell.fg is not None or cell.bg is not None or cell.blink
              or cell.other]
    if shown != text or styled:
        print("  row %d col %d: expected %r in the default colours, got %r%s" % (
            row, column, text, shown, (" with " + "; ".join(styled)) if styled else ""))
        return 1
    return 0


def dump(capture_path, rows, out_path):
    grid = parse_capture(read(capture_path), rows)
    lines = ["# captured screen, %d rows" % rows]
    for r, row in enumerate(grid):
        for c, cell in enumerate(row):
            if cell.other:
                lines.append("# row %d col %d: %s" % (r + 1, c + 1, ",".join(sorted(cell.other))))
    lines.append("[text]")
    lines += ["|" + "".join(cell.ch for cell in row) + "|" for row in grid]
    lines.append("[fg]")
    lines += ["|" + "".join(cell.fg_digit() for cell in row) + "|" for row in grid]
    lines.append("[bg]")
    lines += ["|" + "".join(cell.bg_digit() for cell in row) + "|" for row in grid]
    with open(out_path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    return 0


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def main(argv):
    try:
        command, args = argv[1], argv[2:]
        if command == "compare" and len(args) == 3:
            return compare(args[0], args[1], args[2])
        if command == "blank" and len(args) == 2:
            return blank(args[0], int(args[1]))
        if command == "plain" and len(args) == 4:
            return plain(args[0], int(args[1]), int(args[2]), args[3])
        if command == "dump" and len(args) == 3:
            return dump(args[0], int(args[1]), args[2])
    except (IndexError, ValueError) as error:
        print("  cells.py: %s" % error)
        return 2
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
