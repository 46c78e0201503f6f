/*
 * Checks how console key events turn into keys, and how Platform over Win32Host paints, reads keys
 * and gives the console back. The key table calls KeyOfConsoleEvent directly and needs no console.
 * The other tests share a fixture that holds its own handles to the console: pictures go in
 * through Platform and are read back from the active buffer, and keys are fed in as input records.
 * The fixture's output handle stays on the buffer that was active before the test, so the state
 * after a restore can be compared with the state before.
 */
#include "platform/win32/win32_console.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/win32/win32_host.h"
#include "win32_crash_child.h"

namespace korviden {
namespace {

TEST(KeyOfConsoleEvent, DeliversKeysAsAPcKeyboardDoes) {
  struct Case {
    const char* what;
    ConsoleKeyEvent event;
    // First whether the key is an extended one, then its code; nullopt where the event must give
    // no key. For F1 the code is the scan code, 59, but F11 has scan code 87 and must give 133.
    std::optional<Key> key;
  } const cases[] = {
      {"a letter", {true, 'A', 30, u'a', 0}, Key{false, 'a'}},
      {"Enter", {true, VK_RETURN, 28, u'\r', 0}, Key{false, 13}},
      {"a letter of code page 437", {true, 0xDE, 40, u'\u00e4', 0}, Key{false, 0x84}},
      {"a character it lacks", {true, 0xDE, 40, u'\u20ac', 0}, Key{false, '?'}},
      {"Ctrl-A", {true, 'A', 30, 1, LEFT_CTRL_PRESSED}, Key{false, 1}},
      {"ESC with no character", {true, VK_ESCAPE, 1, 0, 0}, Key{false, 27}},
      {"ESC with another character", {true, VK_ESCAPE, 1, u'x', 0}, Key{false, 27}},
      {"F1", {true, VK_F1, 59, 0, 0}, Key{true, 59}},
      {"Up", {true, VK_UP, 72, 0, ENHANCED_KEY}, Key{true, 72}},
      {"Delete", {true, VK_DELETE, 83, 0, ENHANCED_KEY}, Key{true, 83}},
      {"F11", {true, VK_F11, 87, 0, 0}, Key{true, 133}},
      {"F12", {true, VK_F12, 88, 0, 0}, Key{true, 134}},
      {"Shift-Tab", {true, VK_TAB, 15, u'\t', SHIFT_PRESSED}, Key{true, 15}},
      {"Tab", {true, VK_TAB, 15, u'\t', 0}, Key{false, 9}},
      {"Alt-X", {true, 'X', 45, u'x', LEFT_ALT_PRESSED}, Key{true, 45}},
      {"AltGr-Q", {true, 'Q', 16, u'@', RIGHT_ALT_PRESSED | LEFT_CTRL_PRESSED}, Key{false, '@'}},
      {"a release", {false, 'A', 30, u'a', 0}, std::nullopt},
      {"ESC released", {false, VK_ESCAPE, 1, 27, 0}, std::nullopt},
      {"Shift alone", {true, VK_SHIFT, 42, 0, SHIFT_PRESSED}, std::nullopt},
      {"Ctrl alone", {true, VK_CONTROL, 29, 0, LEFT_CTRL_PRESSED}, std::nullopt},
      {"Alt alone", {true, VK_MENU, 56, 0, LEFT_ALT_PRESSED}, std::nullopt},
      {"Caps Lock", {true, VK_CAPITAL, 58, 0, 0}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<Key> key = KeyOfConsoleEvent(c.event);
    // Leaves the test on a mismatch, because the comparisons below dereference both optionals.
    ASSERT_EQ(key.has_value(), c.key.has_value());
    if (!key) continue;
    EXPECT_EQ(key->extended, c.key->extended);
    // Compared as ints so that a failure prints numbers, not characters.
    EXPECT_EQ(int(key->code), int(c.key->code));
  }
}

// Runs on a real console only (wine gives one only with a terminal behind
// it); with KORVIDEN_NEED_CONSOLE set, its absence is a failure.
class Win32ConsoleTest : public ::testing::Test {
 protected:
  // CONOUT$ and CONIN$ reach the console even when the standard handles are redirected, as they
  // often are under a test runner.
  void SetUp() override {
    output_ = Open(L"CONOUT$");
    input_ = Open(L"CONIN$");
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (output_ == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(output_, &info)) {
      // FAIL returns from SetUp, so the skip below is not reached when a console is required.
      if (std::getenv("KORVIDEN_NEED_CONSOLE") != nullptr) FAIL() << "no console";
      GTEST_SKIP() << "no console";
    }
    // Keys left over from an earlier test or from the user would otherwise be taken for the ones a
    // test types.
    FlushConsoleInputBuffer(input_);
  }
  // Also runs after SetUp has skipped or failed, so either handle may still be invalid.
  void TearDown() override {
    if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
    if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  }

  // CONOUT$ names whichever buffer is active at the moment of opening, and the handle stays with
  // that buffer when another becomes active. The caller closes the handle.
  static HANDLE Open(const wchar_t* name) {
    return CreateFileW(name, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       nullptr, OPEN_EXISTING, 0, nullptr);
  }
  // The top 25 rows of the buffer that is active now.
  static std::vector<CHAR_INFO> ActiveCells() {
    // Opened afresh on each call: output_ would go on reading the buffer from before the program's
    // picture.
    HANDLE active = Open(L"CONOUT$");
    std::vector<CHAR_INFO> cells(kScreenRows * kScreenColumns);
    // The right and bottom edges of a SMALL_RECT are inclusive, hence the minus one.
    SMALL_RECT region{0, 0, kScreenColumns - 1, kScreenRows - 1};
    ReadConsoleOutputW(active, cells.data(), COORD{kScreenColumns, kScreenRows}, COORD{0, 0},
                       &region);
    CloseHandle(active);
    return cells;
  }
  // The first `count` characters of the active buffer's top row.
  static std::wstring ActiveText(size_t count) {
    const std::vector<CHAR_INFO> cells = ActiveCells();
    std::wstring text;
    // `count` must not exceed the number of cells read, as the index is not checked.
    for (size_t i = 0; i < count; ++i) text += cells[i].Char.UnicodeChar;
    return text;
  }
  // The 32 foregrounds and 8 backgrounds make 256 pairs, so glyph and colours repeat together
  // every 256 cells. Cell 300 gets character 300 % 256 = 44, foreground 300 % 32 = 12 and
  // background (300 / 32) % 8 = 1, the same as cell 44.
  static ScreenImage EveryGlyphAndColour() {
    ScreenImage image;
    for (int i = 0; i < kScreenRows * kScreenColumns; ++i) {
      image.cells[i] = ScreenCell{static_cast<uint8_t>(i % 256), static_cast<uint8_t>(i % 32),
                                  static_cast<uint8_t>((i / 32) % 8)};
    }
    image.cursorVisible = false;
    return image;
  }
  static void ExpectShows(const ScreenImage& image) {
    const std::vector<CHAR_INFO> cells = ActiveCells();
    int wrong = 0;
    // Stops after ten wrong cells, so that a wholly wrong screen does not flood the log.
    for (int i = 0; i < kScreenRows * kScreenColumns && wrong < 10; ++i) {
      const ScreenCell& cell = image.cells[i];
      // Foreground 28 on background 1 is expected as (28 & 15) | (1 << 4) = 0x1C, the same as
      // foreground 12.
      const WORD attributes = static_cast<WORD>((cell.fg & 15) | (cell.bg << 4));  // no blink
      // Colours are in the low byte of the attributes; the higher bits hold other flags and are
      // left out of the comparison.
      if (cells[i].Char.UnicodeChar != static_cast<WCHAR>(Cp437ToUnicode(cell.ch)) ||
          (cells[i].Attributes & 0xFF) != attributes) {
        ++wrong;
        ADD_FAILURE() << "cell " << i << ": code " << int(cell.ch) << " fg " << int(cell.fg)
                      << " bg " << int(cell.bg) << " shows U+" << std::hex
                      << int(cells[i].Char.UnicodeChar) << " attributes " << cells[i].Attributes;
      }
    }
  }
  void Type(std::vector<ConsoleKeyEvent> events) {
    std::vector<INPUT_RECORD> records;
    for (const ConsoleKeyEvent& e : events) {
      INPUT_RECORD record{};
      record.EventType = KEY_EVENT;
      record.Event.KeyEvent.bKeyDown = e.down;
      record.Event.KeyEvent.wRepeatCount = 1;
      record.Event.KeyEvent.wVirtualKeyCode = e.virtualKey;
      record.Event.KeyEvent.wVirtualScanCode = e.scanCode;
      record.Event.KeyEvent.uChar.UnicodeChar = e.character;
      record.Event.KeyEvent.dwControlKeyState = e.controlKeys;
      records.push_back(record);
    }
    DWORD written = 0;
    // One call queues the whole batch in order. A failure here returns from this helper, not from
    // the test that called it.
    ASSERT_TRUE(WriteConsoleInputW(input_, records.data(), records.size(), &written));
  }

  // The buffer active at SetUp, which a restore must bring back.
  HANDLE output_ = INVALID_HANDLE_VALUE;
  HANDLE input_ = INVALID_HANDLE_VALUE;
};

TEST_F(Win32ConsoleTest, PaintsEveryCellAndGivesTheScreenBack) {
  // What the console showed before the program: a marker, the cursor, the modes.
  DWORD written = 0;
  WriteConsoleOutputCharacterW(output_, L"before", 6, COORD{0, 0}, &written);
  CONSOLE_CURSOR_INFO cursorBefore;
  GetConsoleCursorInfo(output_, &cursorBefore);
  DWORD inputModeBefore = 0;
  GetConsoleMode(input_, &inputModeBefore);

  Win32Host host;
  Platform platform(host);
  ASSERT_TRUE(platform.HasTerminal());
  ScreenImage image = EveryGlyphAndColour();
  platform.PresentScreen(image);
  ExpectShows(image);
  CONSOLE_CURSOR_INFO cursor;
  // The cursor belongs to a buffer, so it is asked of the one now showing, not of output_.
  HANDLE active = Open(L"CONOUT$");
  GetConsoleCursorInfo(active, &cursor);
  CloseHandle(active);
  EXPECT_FALSE(cursor.bVisible);
  DWORD inputMode = 0;
  GetConsoleMode(input_, &inputMode);
  // With line input on, keys would be held back until Enter; with echo on, they would be written
  // over the picture.
  EXPECT_EQ(inputMode & (ENABLE_LINE_INPUT | ENABLE_ECHO_INPUT), 0u);

  // A later image changes some rows only; all of it shows.
  for (int column = 1; column <= kScreenColumns; ++column) image.At(13, column).ch = 178;
  image.At(25, 80) = ScreenCell{'X', 14, 1};
  platform.PresentScreen(image);
  // Compares all cells, so rows the second image left alone must still be intact.
  ExpectShows(image);

  platform.RestoreTerminal();
  EXPECT_EQ(ActiveText(6), L"before");
  GetConsoleCursorInfo(output_, &cursor);
  EXPECT_EQ(cursor.bVisible, cursorBefore.bVisible);
  GetConsoleMode(input_, &inputMode);
  // The extended-flags bit is masked on both sides, so a difference in that bit alone passes.
  EXPECT_EQ(inputMode & ~ENABLE_EXTENDED_FLAGS, inputModeBefore & ~ENABLE_EXTENDED_FLAGS);

  // Taken again after a restore.
  platform.PresentScreen(image);
  ExpectShows(image);
  platform.RestoreTerminal();
}

// A child of this binary takes the console and then crashes
// (win32_platform_test.cpp): the console shows its old buffer again and has
// its input modes back.
TEST_F(Win32ConsoleTest, ACrashGivesTheConsoleBack) {
  DWORD written = 0;
  WriteConsoleOutputCharacterW(output_, L"before", 6, COORD{0, 0}, &written);
  DWORD inputModeBefore = 0;
  GetConsoleMode(input_, &inputModeBefore);
  // The modes were saved before the loop, so the second crash is also measured against the state
  // before the first.
  for (const wchar_t* how : {L"fault", L"abort"}) {
    ASSERT_TRUE(test_support::RunCrashingChild(how).has_value());
    EXPECT_EQ(ActiveText(6), L"before");
    DWORD inputMode = 0;
    GetConsoleMode(input_, &inputMode);
    EXPECT_EQ(inputMode & ~ENABLE_EXTENDED_FLAGS, inputModeBefore & ~ENABLE_EXTENDED_FLAGS);
  }
}

TEST_F(Win32ConsoleTest, KeysComeFromTheConsoleInput) {
  Win32Host host;
  Platform platform(host);
  // Holds because SetUp emptied the input.
  EXPECT_FALSE(platform.KeyWaiting());
  // Six events make four keys: Shift alone and the release of A give none.
  Type({{true, VK_SHIFT, 42, 0, SHIFT_PRESSED},
        {true, 'A', 30, u'A', SHIFT_PRESSED},
        {false, 'A', 30, u'A', SHIFT_PRESSED},
        {true, VK_ESCAPE, 1, 0, 0},
        {true, VK_F1, 59, 0, 0},
        {true, VK_UP, 72, 0, ENHANCED_KEY}});
  ASSERT_TRUE(platform.KeyWaiting());
  ASSERT_TRUE(platform.KeyWaiting());  // nothing taken
  const std::pair<bool, int> expected[] = {{false, 'A'}, {false, 27}, {true, 59}, {true, 72}};
  for (const auto& [extended, code] : expected) {
    const std::optional<Key> key = platform.TakeKey();
    ASSERT_TRUE(key.has_value());
    EXPECT_EQ(key->extended, extended);
    EXPECT_EQ(int(key->code), code);
  }
  // Reports each key beyond the expected four; an empty result ends the loop.
  while (std::optional<Key> key = platform.TakeKey()) {
    ADD_FAILURE() << "stray key " << key->extended << " " << int(key->code);
  }
  // No key call comes between typing and flushing, so the flush must also drop events the platform
  // has not yet read.
  Type({{true, 'B', 48, u'b', 0}, {true, 'C', 46, u'c', 0}});
  platform.FlushKeyboard();
  EXPECT_FALSE(platform.KeyWaiting());
  platform.RestoreTerminal();
}

TEST_F(Win32ConsoleTest, AChangeOfTheWindowSizeRepaints) {
  Win32Host host;
  Platform platform(host);
  const ScreenImage image = EveryGlyphAndColour();
  platform.PresentScreen(image);
  // Something else writes over the picture; then the window changes size.
  HANDLE active = Open(L"CONOUT$");
  DWORD written = 0;
  // Goes to the painted buffer, at column 10 of row 10 counted from 0, behind the platform's back.
  WriteConsoleOutputCharacterW(active, L"damage", 6, COORD{10, 10}, &written);
  CloseHandle(active);
  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resize.Event.WindowBufferSizeEvent.dwSize = COORD{kScreenColumns, kScreenRows};
  // Queues the event alone; the window itself keeps its size.
  ASSERT_TRUE(WriteConsoleInputW(input_, &resize, 1, &written));
  // The resize record is no key, so the answer is false, yet this call must lead to the repaint:
  // the image is not presented again before the check.
  EXPECT_FALSE(platform.KeyWaiting());  // a key call is enough
  ExpectShows(image);
  platform.RestoreTerminal();
}

}  // namespace
}  // namespace korviden
