// The controlling terminal: the keyboard read without waiting, and the text
// screen painted on it.
//
// Open never fails: without a terminal every call does nothing and no key
// ever waits. Opening changes nothing; from the first key call or frame on
// the terminal is in non-canonical mode without echo (Ctrl-C and Ctrl-Z
// still signal). Restore, which the destructor calls too, puts back the
// modes, the attributes, auto-wrap and the cursor.
// The terminal belongs to whoever is in its foreground: while the program
// runs in the background nothing is read, written or changed, and it is all
// taken back, with a whole repaint, once the program is in front again.
#pragma once

#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key_decoder.h"
#include "platform/platform.h"
#include "platform/renderer.h"

namespace korviden {

/// What TERM, NO_COLOR and the locale say of the terminal; nothing is opened.
TerminalTraits EnvironmentTraits();

/// The poll() timeout in milliseconds that ends at `deadline`: 0 once it is
/// reached, and never beyond what an int holds.
int PollTimeoutMs(uint64_t deadline, uint64_t now);

class Terminal {
 public:
  /// Opens the controlling terminal (/dev/tty), never standard output.
  static std::unique_ptr<Terminal> Open();
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  /// True when there is a terminal that can place the cursor.
  bool CanPaint() const { return fd_ >= 0 && traits_.canPaint; }

  /// True when a key is waiting; nothing is taken.
  bool KeyWaiting();
  /// Takes one key, an extended key whole. A lone ESC is told from the start
  /// of a key sequence by waiting at most kEscapeWindowMs for what follows.
  std::optional<Key> TakeKey();
  /// Discards every waiting key.
  void FlushKeyboard();

  /// Brings the terminal up to date with `image`, in one write.
  void Present(const ScreenImage& image);

  /// Hands the terminal back as it was found. Safe to call again; a later
  /// call of any other function takes the terminal once more.
  void Restore();

 private:
  Terminal(int fd, const TerminalTraits& traits);

  bool InForeground() const;
  void TakeRawMode();
  void CatchUpWithSignals(bool repaintNow);
  void ReadWaitingBytes();
  void PaintFrame(const ScreenImage& image);
  void Send(std::string_view bytes);
  void ShareWithStopHandler();
  TerminalSize QuerySize() const;

  int fd_ = -1;
  TerminalTraits traits_;
  bool haveModes_ = false;
  struct termios original_ {};
  bool raw_ = false;         ///< our modes are in effect
  bool modesTaken_ = false;  ///< modes were changed since the last restore
  bool painted_ = false;     ///< bytes were written since the last restore
  bool presented_ = false;   ///< an image was presented since the last restore
  bool gone_ = false;        ///< the terminal went away (hang-up)
  TerminalSize size_;
  ShownScreen shown_;
  std::string restoreBytes_;  ///< what Restore writes, made ahead of need
  KeyDecoder decoder_;
};

}  // namespace korviden
