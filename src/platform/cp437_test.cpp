/*
 * Checks the code page tables in both of their roles, as screen glyphs and as text. The glyph
 * tests compare chosen codes with known code points, then run through all 256 codes to check the
 * UTF-8 and ASCII output. The text test goes from code to character and back, where control codes
 * stay themselves.
 */
#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace korviden {
namespace {

// Decodes one UTF-8 character that fills `bytes` whole; 0xFFFFFFFF if not.
char32_t DecodeOne(const std::string& bytes) {
  // The step through uint8_t matters where char is signed: 0xE2 would otherwise widen to a huge
  // value and fail the prefix tests.
  const auto b = [&](size_t i) { return static_cast<char32_t>(static_cast<uint8_t>(bytes[i])); };
  if (bytes.size() == 1 && b(0) < 0x80) return b(0);
  if (bytes.size() == 2 && (b(0) & 0xE0) == 0xC0) return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
  // For E2 95 94 this gives 0x2000 + 0x540 + 0x14 = 0x2554, the glyph of code 201. Four-byte forms
  // are not handled, as the glyphs all lie below 0x10000.
  if (bytes.size() == 3 && (b(0) & 0xF0) == 0xE0) {
    return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
  }
  return 0xFFFFFFFF;
}

TEST(Cp437, GlyphsOfTheScreen) {
  struct Case {
    uint8_t code;
    char32_t glyph;
  } const cases[] = {
      {0, U' '},     {1, 0x263A},   {10, 0x25D9},  {13, 0x266A},  {27, 0x2190},  {32, U' '},
      {65, U'A'},    {92, U'\\'},   {126, U'~'},   {127, 0x2302}, {128, 0x00C7}, {155, 0x00A2},
      {158, 0x20A7}, {176, 0x2591}, {177, 0x2592}, {178, 0x2593}, {179, 0x2502}, {186, 0x2551},
      {187, 0x2557}, {188, 0x255D}, {191, 0x2510}, {192, 0x2514}, {196, 0x2500}, {200, 0x255A},
      {201, 0x2554}, {205, 0x2550}, {217, 0x2518}, {218, 0x250C}, {219, 0x2588}, {223, 0x2580},
      {224, 0x03B1}, {225, 0x00DF}, {236, 0x221E}, {248, 0x00B0}, {254, 0x25A0}, {255, 0x00A0},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437ToUnicode(c.code), c.glyph) << int(c.code);
}

TEST(Cp437, EveryCodeHasItsOwnGlyph) {
  std::set<char32_t> seen;
  for (int code = 1; code < 256; ++code) seen.insert(Cp437ToUnicode(static_cast<uint8_t>(code)));
  EXPECT_EQ(seen.size(), 255u);  // code 0 shares the blank with 32
}

TEST(Cp437, Utf8CarriesTheGlyphAndNoControlByte) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    std::string out;
    AppendCp437Glyph(out, static_cast<uint8_t>(code), true);
    EXPECT_EQ(DecodeOne(out), Cp437ToUnicode(static_cast<uint8_t>(code)));
    for (char byte : out) {
      EXPECT_GE(static_cast<uint8_t>(byte), 0x20);
      EXPECT_NE(static_cast<uint8_t>(byte), 0x7F);
    }
  }
  // Two calls on one string show that the glyph is appended and does not replace what is there.
  std::string out;
  AppendCp437Glyph(out, 201, true);
  AppendCp437Glyph(out, 128, true);
  EXPECT_EQ(out, "\xE2\x95\x94\xC3\x87");
}

// Box strokes keep their direction: lines stay lines, and every corner or
// junction becomes '+'.
TEST(Cp437, AsciiStandInsArePrintableAndKeepTheBoxes) {
  for (int code = 0; code < 256; ++code) {
    SCOPED_TRACE(code);
    const char ascii = Cp437ToAscii(static_cast<uint8_t>(code));
    EXPECT_GE(ascii, 0x20);
    EXPECT_LE(ascii, 0x7E);
    const char32_t glyph = Cp437ToUnicode(static_cast<uint8_t>(code));
    if (glyph < 0x2500 || glyph > 0x257F) continue;
    const char expected = glyph == 0x2500                      ? '-'
                          : glyph == 0x2550                    ? '='
                          : glyph == 0x2502 || glyph == 0x2551 ? '|'
                                                               : '+';
    EXPECT_EQ(ascii, expected);
  }
  std::string out;
  // In order these give . : # # e, two blanks for 0 and 255, then A o ^.
  for (int code : {176, 177, 178, 219, 130, 0, 255, 65, 1, 24}) {
    AppendCp437Glyph(out, static_cast<uint8_t>(code), false);
  }
  EXPECT_EQ(out, ".:##e  Ao^");
}

TEST(Cp437, TextKeepsControlCodesAndRoundTrips) {
  EXPECT_EQ(Cp437TextToUnicode(13), U'\r');
  EXPECT_EQ(Cp437TextToUnicode(27), U'\x1b');
  EXPECT_EQ(Cp437TextToUnicode(0x84), U'\u00E4');
  // An empty optional equals no number, so a code without a way back fails here as well.
  for (int code = 0; code < 256; ++code) {
    EXPECT_EQ(Cp437FromUnicode(Cp437TextToUnicode(static_cast<uint8_t>(code))), code) << code;
  }
  EXPECT_EQ(Cp437FromUnicode(U'\u20AC'), std::nullopt);  // the euro sign came later
  // 0x263A is what code 1 looks like on the screen, but as text code 1 is the control character,
  // so the glyph has no code.
  EXPECT_EQ(Cp437FromUnicode(U'\u263A'), std::nullopt);  // a screen glyph, no character
}

}  // namespace
}  // namespace korviden
