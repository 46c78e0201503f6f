// The Windows console: the keyboard read without waiting, and the text
// screen painted on a screen buffer of the program's own.
//
// Open never fails: without a console (CONIN$ and CONOUT$) every call does
// nothing and no key ever waits. From Open on the input is taken key by
// key: no line editing, no echo, no quick-edit selection (which would stop
// the painting); Ctrl-C still makes a control event. The first image
// presented makes a new screen buffer, sized to the window and made the
// active one, and paints it whole; later images paint the rows that
// changed, and a change of the window's size repaints it whole. A window of
// 24 rows leaves out the next-to-last row, as a terminal does (renderer.h). Cells show
// their code page 437 glyph in the PC's colours, the attribute layout being
// the PC's own; the console cannot blink, so a blinking foreground shows
// steady. Restore, which the destructor calls too, makes the buffer that was
// active before the active one again (what it showed is untouched, its
// cursor included) and puts back the input modes; a later call of any other
// function takes the console once more.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>

#include "platform/platform.h"

namespace korviden {

/// One keyboard event as the console reports it (KEY_EVENT_RECORD).
struct ConsoleKeyEvent {
  bool down = true;
  uint16_t virtualKey = 0;
  uint16_t scanCode = 0;
  char16_t character = 0;
  uint32_t controlKeys = 0;  ///< dwControlKeyState
};

/// The key a PC keyboard would deliver for the event: characters in code
/// page 437, ESC as 27 whatever character the console gives, other keys
/// without a character as extended keys by their scan code (F11 and F12 as
/// 133 and 134, Shift-Tab as 15, Alt with a key as that key's scan code).
/// Nothing for a key release or a lone Shift, Ctrl, Alt or lock key.
std::optional<Key> KeyOfConsoleEvent(const ConsoleKeyEvent& event);

class Win32Console {
 public:
  static std::unique_ptr<Win32Console> Open();
  ~Win32Console();
  Win32Console(const Win32Console&) = delete;
  Win32Console& operator=(const Win32Console&) = delete;

  /// True when there is a console screen to paint.
  bool CanPaint() const { return canPaint_; }

  bool KeyWaiting();
  std::optional<Key> TakeKey();
  void FlushKeyboard();
  /// Waits up to `ms` milliseconds (less when a control event arrives),
  /// taking in the keys typed meanwhile as they come.
  void WaitForKeys(uint32_t ms);

  void Present(const ScreenImage& image);
  void Restore();

  /// For a crash: makes the buffer that was active before the active one
  /// again and puts back the input modes, by system calls alone (nothing
  /// allocated or freed, no handle closed). Nothing else may be called after.
  void GiveBackAfterCrash();

 private:
  Win32Console(void* input, void* output);

  void TakeInputMode();
  void ReadWaitingEvents();
  void CatchUpWithResize();
  bool MakeScreen();
  void FitToWindow(void* from, void* screen);
  void FitToWindow(void* screen);
  void Paint(const ScreenImage& wanted);

  void* input_;   ///< CONIN$, or INVALID_HANDLE_VALUE
  void* output_;  ///< CONOUT$: the buffer active when the program started
  void* screen_;  ///< the program's own buffer while it is shown
  bool canPaint_ = false;
  bool haveInputMode_ = false;
  uint32_t originalInputMode_ = 0;
  bool inputModeTaken_ = false;
  bool resized_ = false;
  bool presented_ = false;      ///< an image was presented since the last restore
  bool shownValid_ = false;     ///< painted_ is what the buffer shows
  ScreenImage presentedImage_;  ///< the image last presented, for a repaint
  ScreenImage painted_;         ///< as painted: on a window one row short, moved up
  int windowRows_ = kScreenRows;
  std::deque<Key> keys_;
};

}  // namespace korviden
