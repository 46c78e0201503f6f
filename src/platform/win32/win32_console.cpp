#include "platform/win32/win32_console.h"

#include <windows.h>

#include <algorithm>
#include <vector>

#include "platform/cp437.h"
#include "platform/key_decoder.h"
#include "platform/renderer.h"
#include "platform/win32/win32_signals.h"

namespace korviden {

namespace {

// At most this many copies of one key held down are taken from one event.
constexpr int kLongestRepeat = 16;

bool IsLoneModifier(uint16_t virtualKey) {
  switch (virtualKey) {
    case VK_SHIFT:
    case VK_CONTROL:
    case VK_MENU:
    case VK_LSHIFT:
    case VK_RSHIFT:
    case VK_LCONTROL:
    case VK_RCONTROL:
    case VK_LMENU:
    case VK_RMENU:
    case VK_CAPITAL:
    case VK_NUMLOCK:
    case VK_SCROLL:
    case VK_LWIN:
    case VK_RWIN:
      return true;
    default:
      return false;
  }
}

WORD AttributesOf(const ScreenCell& cell) {
  // The console's attribute byte is the PC's, but for blinking.
  return static_cast<WORD>((cell.fg & 15) | ((cell.bg & 7) << 4));
}

ConsoleKeyEvent EventOf(const KEY_EVENT_RECORD& record) {
  return ConsoleKeyEvent{.down = record.bKeyDown != FALSE,
                         .virtualKey = record.wVirtualKeyCode,
                         .scanCode = record.wVirtualScanCode,
                         .character = static_cast<char16_t>(record.uChar.UnicodeChar),
                         .controlKeys = record.dwControlKeyState};
}

}  // namespace

std::optional<Key> KeyOfConsoleEvent(const ConsoleKeyEvent& event) {
  if (!event.down || IsLoneModifier(event.virtualKey)) return std::nullopt;
  if (event.virtualKey == VK_ESCAPE) return Key{false, 27};
  const bool alt = (event.controlKeys & (LEFT_ALT_PRESSED | RIGHT_ALT_PRESSED)) != 0;
  const bool ctrl = (event.controlKeys & (LEFT_CTRL_PRESSED | RIGHT_CTRL_PRESSED)) != 0;
  const bool shift = (event.controlKeys & SHIFT_PRESSED) != 0;
  if (event.virtualKey == VK_F11) return Key{true, kScanF11};
  if (event.virtualKey == VK_F12) return Key{true, kScanF12};
  if (event.virtualKey == VK_TAB && shift) return Key{true, kScanShiftTab};
  // Alt with a key gives no character on a PC; Ctrl with Alt (AltGr) does.
  if (event.character != 0 && !(alt && !ctrl)) {
    return Key{false, Cp437FromUnicode(event.character).value_or('?')};
  }
  return Key{true, static_cast<uint8_t>(event.scanCode)};
}

std::unique_ptr<Win32Console> Win32Console::Open() {
  HANDLE input =
      CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  HANDLE output =
      CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                  nullptr, OPEN_EXISTING, 0, nullptr);
  return std::unique_ptr<Win32Console>(new Win32Console(input, output));
}

Win32Console::Win32Console(void* input, void* output)
    : input_(input), output_(output), screen_(INVALID_HANDLE_VALUE) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  canPaint_ = output_ != INVALID_HANDLE_VALUE && GetConsoleScreenBufferInfo(output_, &info);
  DWORD mode = 0;
  if (input_ != INVALID_HANDLE_VALUE && GetConsoleMode(input_, &mode)) {
    haveInputMode_ = true;
    originalInputMode_ = mode;
  }
  TakeInputMode();
}

Win32Console::~Win32Console() {
  Restore();
  if (input_ != INVALID_HANDLE_VALUE) CloseHandle(input_);
  if (output_ != INVALID_HANDLE_VALUE) CloseHandle(output_);
}

// Keys one by one, without echo; Ctrl-C stays a control event, and a change
// of the window's size is reported. Quick edit is off: a selection made
// with the mouse would hold every write to the console until it ends.
void Win32Console::TakeInputMode() {
  if (!haveInputMode_ || inputModeTaken_) return;
  const DWORD mode = ENABLE_PROCESSED_INPUT | ENABLE_WINDOW_INPUT | ENABLE_EXTENDED_FLAGS;
  if (SetConsoleMode(input_, mode)) inputModeTaken_ = true;
}

void Win32Console::ReadWaitingEvents() {
  if (!haveInputMode_) return;
  TakeInputMode();
  INPUT_RECORD records[64];
  DWORD waiting = 0;
  // A look at the handle's state first: some consoles (wine's on a
  // terminal) take in what was typed only when somebody waits for it.
  WaitForSingleObject(input_, 0);
  while (GetNumberOfConsoleInputEvents(input_, &waiting) && waiting > 0) {
    DWORD got = 0;
    if (!ReadConsoleInputW(input_, records, std::min<DWORD>(waiting, 64), &got) || got == 0) return;
    for (DWORD i = 0; i < got; ++i) {
      if (records[i].EventType == WINDOW_BUFFER_SIZE_EVENT) {
        resized_ = true;
      } else if (records[i].EventType == KEY_EVENT) {
        const KEY_EVENT_RECORD& record = records[i].Event.KeyEvent;
        if (std::optional<Key> key = KeyOfConsoleEvent(EventOf(record))) {
          const int repeat = std::clamp<int>(record.wRepeatCount, 1, kLongestRepeat);
          keys_.insert(keys_.end(), repeat, *key);
        }
      }
    }
  }
}

// After a change of the window's size the buffer is made to fit it again
// and the last image is painted whole, also from a key call, which may be
// all the program does for a while.
void Win32Console::CatchUpWithResize() {
  ReadWaitingEvents();
  if (!resized_) return;
  resized_ = false;
  shownValid_ = false;
  if (presented_ && screen_ != INVALID_HANDLE_VALUE) {
    FitToWindow(screen_);
    Paint(presentedImage_);
  }
}

bool Win32Console::KeyWaiting() {
  CatchUpWithResize();
  return !keys_.empty();
}

std::optional<Key> Win32Console::TakeKey() {
  CatchUpWithResize();
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

void Win32Console::FlushKeyboard() {
  CatchUpWithResize();
  keys_.clear();
}

// A wait on the input itself, not a sleep: a console may take in what is
// typed only while somebody waits for it. Wine's, on a terminal, leaves the
// terminal in line mode until then, and a key typed during a pause that
// only slept would be lost. Keys go to the program's own queue as they
// come; a change of the window's size is painted at once.
void Win32Console::WaitForKeys(uint32_t ms) {
  const ULONGLONG deadline = GetTickCount64() + ms;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (now >= deadline || PendingControlSignal() != 0) return;
    const auto left = static_cast<uint32_t>(deadline - now);
    if (!haveInputMode_) {
      WaitForControlEvent(left);
      return;
    }
    TakeInputMode();
    if (!WaitForControlEventOr(input_, left)) continue;
    DWORD waiting = 0;
    if (!GetNumberOfConsoleInputEvents(input_, &waiting) || waiting == 0) {
      WaitForControlEvent(left);  // signalled with nothing to read: no busy loop
      return;
    }
    CatchUpWithResize();
  }
}

void Win32Console::Present(const ScreenImage& image) {
  if (!canPaint_) return;
  CatchUpWithResize();
  if (screen_ == INVALID_HANDLE_VALUE && !MakeScreen()) return;
  presented_ = true;
  presentedImage_ = image;
  Paint(image);
}

// A buffer of the window's size, so that nothing scrolls and no scroll bar
// shows; the picture lies at its top left corner, and what does not fit a
// smaller window is left out.
bool Win32Console::MakeScreen() {
  HANDLE screen =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return false;
  FitToWindow(output_, screen);
  if (!SetConsoleActiveScreenBuffer(screen)) {
    CloseHandle(screen);
    return false;
  }
  screen_ = screen;
  shownValid_ = false;
  return true;
}

// The buffer made the size of the window `from` shows (may fail: then the
// buffer stays larger, and the picture still starts at its top left).
void Win32Console::FitToWindow(void* from, void* screen) {
  CONSOLE_SCREEN_BUFFER_INFO info;
  if (!GetConsoleScreenBufferInfo(from, &info)) return;
  const COORD window{static_cast<SHORT>(info.srWindow.Right - info.srWindow.Left + 1),
                     static_cast<SHORT>(info.srWindow.Bottom - info.srWindow.Top + 1)};
  SetConsoleScreenBufferSize(screen, window);
  windowRows_ = window.Y;
}

void Win32Console::FitToWindow(void* screen) {
  FitToWindow(screen, screen);
}

// A window one row short of the screen shows the rows a terminal of its
// size would (renderer.h).
void Win32Console::Paint(const ScreenImage& wanted) {
  ScreenImage moved;
  if (windowRows_ == kScreenRows - 1) {
    moved = wanted;
    for (int row = 1; row <= windowRows_; ++row) {
      const int from = ImageRowShown(windowRows_, row);
      std::copy_n(wanted.cells.begin() + (from - 1) * kScreenColumns, kScreenColumns,
                  moved.cells.begin() + (row - 1) * kScreenColumns);
    }
    moved.cursorRow = std::min(moved.cursorRow, windowRows_);
  }
  const ScreenImage& image = windowRows_ == kScreenRows - 1 ? moved : wanted;
  int first = 0;
  int last = kScreenRows - 1;
  if (shownValid_) {
    const auto rowDiffers = [&](int row) {
      return !std::equal(image.cells.begin() + row * kScreenColumns,
                         image.cells.begin() + (row + 1) * kScreenColumns,
                         painted_.cells.begin() + row * kScreenColumns);
    };
    while (first <= last && !rowDiffers(first)) ++first;
    while (last >= first && !rowDiffers(last)) --last;
  }
  if (first <= last) {
    std::vector<CHAR_INFO> cells(static_cast<size_t>(last - first + 1) * kScreenColumns);
    for (size_t i = 0; i < cells.size(); ++i) {
      const ScreenCell& cell = image.cells[first * kScreenColumns + i];
      cells[i].Char.UnicodeChar = static_cast<WCHAR>(Cp437ToUnicode(cell.ch));
      cells[i].Attributes = AttributesOf(cell);
    }
    SMALL_RECT region{0, static_cast<SHORT>(first), kScreenColumns - 1, static_cast<SHORT>(last)};
    WriteConsoleOutputW(screen_, cells.data(),
                        COORD{kScreenColumns, static_cast<SHORT>(last - first + 1)}, COORD{0, 0},
                        &region);
  }
  if (!shownValid_ || image.cursorVisible != painted_.cursorVisible) {
    CONSOLE_CURSOR_INFO cursor{25, image.cursorVisible ? TRUE : FALSE};
    SetConsoleCursorInfo(screen_, &cursor);
  }
  if (!shownValid_ || image.cursorRow != painted_.cursorRow ||
      image.cursorColumn != painted_.cursorColumn) {
    SetConsoleCursorPosition(screen_, COORD{static_cast<SHORT>(image.cursorColumn - 1),
                                            static_cast<SHORT>(image.cursorRow - 1)});
  }
  painted_ = image;
  shownValid_ = true;
}

void Win32Console::Restore() {
  GiveBackAfterCrash();
  if (screen_ != INVALID_HANDLE_VALUE) {
    CloseHandle(screen_);
    screen_ = INVALID_HANDLE_VALUE;
  }
  inputModeTaken_ = false;
  presented_ = shownValid_ = resized_ = false;
  keys_.clear();
}

void Win32Console::GiveBackAfterCrash() {
  if (screen_ != INVALID_HANDLE_VALUE) SetConsoleActiveScreenBuffer(output_);
  if (inputModeTaken_) {
    // Quick edit comes back only with the flag that says the mode has it.
    const DWORD quickEdit = originalInputMode_ & ENABLE_QUICK_EDIT_MODE ? ENABLE_EXTENDED_FLAGS : 0;
    SetConsoleMode(input_, originalInputMode_ | quickEdit);
  }
}

}  // namespace korviden
