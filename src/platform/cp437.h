// Code page 437, the PC's character set, as a terminal shows it.
//
// Every one of the 256 codes has a glyph on the PC's text screen, the
// control codes and 127 included; a terminal gets that glyph as UTF-8, or a
// plain ASCII stand-in when the locale is not UTF-8. No code ever reaches
// the terminal as a control byte, and code 0 shows as a blank. Text that is
// not painted (names, the command line, keys) keeps its control codes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korviden {

/// The Unicode code point of the glyph the PC shows for `code` (0 gives a
/// blank, 255 a no-break space).
char32_t Cp437ToUnicode(uint8_t code);

/// A printable ASCII character that stands in for the glyph of `code`.
char Cp437ToAscii(uint8_t code);

/// Appends the glyph of `code`: as UTF-8, or as its ASCII stand-in.
void AppendCp437Glyph(std::string& out, uint8_t code, bool utf8);

/// A character of text (a name, an argument, a typed key) rather than of the
/// screen: ASCII, control codes included, as itself, the codes from 128 as
/// their glyph.
char32_t Cp437TextToUnicode(uint8_t code);

/// The code of a character of text; nothing when code page 437 lacks it.
std::optional<uint8_t> Cp437FromUnicode(char32_t character);

}  // namespace korviden
