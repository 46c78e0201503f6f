/*
 * Checks the decoder by feeding byte strings with made-up arrival times and comparing the keys
 * that come out as short texts. A table covers whole inputs, each fed completely before the first
 * key is taken. The tests after it call the decoder step by step, where the moment of a call
 * matters: the wait after ESC, a sequence still growing, an overlong one, and clearing. Times are
 * plain numbers passed in, so nothing sleeps.
 */
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korviden {
namespace {

// The extended flag is tested first, so code 27 reads as "ESC" only when it is a plain character.
std::string Describe(const Key& key) {
  if (key.extended) return "ext " + std::to_string(key.code);
  if (key.code == 27) return "ESC";
  return "char " + std::to_string(key.code);
}

struct Arrival {
  std::string bytes;
  uint64_t atMs;
};

// Feeds the arrivals, then takes keys at `takeAtMs` until none comes.
std::vector<std::string> KeysOf(const std::vector<Arrival>& arrivals, uint64_t takeAtMs) {
  KeyDecoder decoder;
  // Everything is fed before any key is taken, so only the gap recorded by Feed keeps late bytes
  // apart: ESC at 0 and "x" at 100 give "ESC", "char 120".
  for (const Arrival& a : arrivals) decoder.Feed(a.bytes, a.atMs);
  std::vector<std::string> keys;
  while (std::optional<Key> key = decoder.Take(takeAtMs)) keys.push_back(Describe(*key));
  // Take also gives nothing while it waits for more bytes, so a `takeAtMs` inside the window would
  // end the loop early and fail here.
  EXPECT_FALSE(decoder.HasBytes());
  return keys;
}

// Some literals are split because a \x escape swallows every hex digit after it: "\x1b" followed
// directly by "1" or "b" would be one escape. Expected codes follow the decoder's arithmetic: F10
// arrives as 21, giving 59 + 5 + (21 - 17) = 68.
TEST(KeyDecoder, DecodesCharactersAndSequences) {
  struct Case {
    const char* what;
    std::vector<Arrival> arrivals;
    std::vector<std::string> keys;
  } const cases[] = {
      {"letter", {{"x", 0}}, {"char 120"}},
      {"Enter, DEL and a high byte", {{"\r\x7f\xc3", 0}}, {"char 13", "char 127", "char 195"}},
      {"ESC alone", {{"\x1b", 0}}, {"ESC"}},
      {"arrow up", {{"\x1b[A", 0}}, {"ext 72"}},
      {"arrow left, application mode", {{"\x1bOD", 0}}, {"ext 75"}},
      {"F1", {{"\x1bOP", 0}}, {"ext 59"}},
      {"F5", {{"\x1b[15~", 0}}, {"ext 63"}},
      {"F10 and F12", {{"\x1b[21~\x1b[24~", 0}}, {"ext 68", "ext 134"}},
      {"page down", {{"\x1b[6~", 0}}, {"ext 81"}},
      {"ctrl-up", {{"\x1b[1;5A", 0}}, {"ext 72"}},
      {"Linux console F2", {{"\x1b[[B", 0}}, {"ext 60"}},
      {"unknown sequence is still extended", {{"\x1b[?99x", 0}}, {"ext 0"}},
      {"Alt+x", {{"\x1bx", 0}}, {"ext 45"}},
      {"Alt+Q, Alt+m, Alt+1, Alt+0, Alt+=",
       {{"\x1bQ\x1bm\x1b"
         "1\x1b"
         "0\x1b=",
         0}},
       {"ext 16", "ext 50", "ext 120", "ext 129", "ext 131"}},
      {"Alt with a character the PC has no Alt key for", {{"\x1b!\x1b ", 0}}, {"ext 0", "ext 0"}},
      {"Alt+x split within the window", {{"\x1b", 0}, {"x", 10}}, {"ext 45"}},
      {"ESC, then a late letter", {{"\x1b", 0}, {"x", 100}}, {"ESC", "char 120"}},
      {"ESC, then a control byte", {{"\x1b\r", 0}}, {"ESC", "char 13"}},
      {"ESC, then DEL, which has no Alt key", {{"\x1b\x7f", 0}}, {"ESC", "char 127"}},
      {"ESC, then a high byte", {{"\x1b\xe9", 0}}, {"ESC", "char 233"}},
      {"ESC ahead of an arrow", {{"\x1b\x1b[A", 0}}, {"ESC", "ext 72"}},
      {"ESC ahead of ESC", {{"\x1b\x1b", 0}}, {"ESC", "ESC"}},
      {"keys around an Alt key",
       {{"a\x1b"
         "b",
         0}},
       {"char 97", "ext 48"}},
      {"sequence split within the window", {{"\x1b", 0}, {"[A", 10}}, {"ext 72"}},
      {"ESC, then late bytes", {{"\x1b", 0}, {"[A", 100}}, {"ESC", "char 91", "char 65"}},
      {"sequence cut short", {{"\x1b[1", 0}}, {"ext 0"}},
      {"ESC O cut short", {{"\x1bO", 0}}, {"ext 0"}},
      {"control byte ends a sequence", {{"\x1b[1\x03", 0}}, {"ext 0", "char 3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The latest arrival is at 100, so its window closes at 125 and 1000 lies past every wait.
    EXPECT_EQ(KeysOf(c.arrivals, 1000), c.keys);
  }
}

TEST(KeyDecoder, LoneEscWaitsForTheWindow) {
  KeyDecoder decoder;
  decoder.Feed("\x1b", 1000);
  EXPECT_TRUE(decoder.HasBytes());
  // The window's end is inclusive: 1024 is still too early, 1025 decides.
  EXPECT_FALSE(decoder.Take(1000 + kEscapeWindowMs - 1).has_value());
  EXPECT_EQ(decoder.DecideBy(), 1000 + kEscapeWindowMs);
  const std::optional<Key> key = decoder.Take(1000 + kEscapeWindowMs);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(Describe(*key), "ESC");
  EXPECT_FALSE(decoder.Take(5000).has_value());
}

TEST(KeyDecoder, SequenceInProgressIsNeverEsc) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[2", 0);
  EXPECT_FALSE(decoder.Take(5).has_value());
  decoder.Feed("4~", 8);
  // The final byte settles the key at once, well before the window closes at 33.
  const std::optional<Key> key = decoder.Take(8);
  ASSERT_TRUE(key.has_value());
  EXPECT_EQ(Describe(*key), "ext 134");
}

TEST(KeyDecoder, EndlessSequenceIsCutIntoKeys) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(100, '1'), 0);
  // The cut comes at 32 bytes, ESC [ and 30 digits, without waiting for the window; the other 70
  // digits follow as single characters.
  const std::optional<Key> first = decoder.Take(0);
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(Describe(*first), "ext 0");
  while (decoder.Take(1000)) {
  }
  EXPECT_FALSE(decoder.HasBytes());
}

TEST(KeyDecoder, ClearDiscardsEverything) {
  KeyDecoder decoder;
  decoder.Feed("ab\x1b", 0);
  decoder.Clear();
  EXPECT_FALSE(decoder.HasBytes());
  // At 1000 a leftover ESC would be past its window and come out as a key.
  EXPECT_FALSE(decoder.Take(1000).has_value());
}

}  // namespace
}  // namespace korviden
