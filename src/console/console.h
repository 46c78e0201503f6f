// The console as the run sees it: the text screen it paints on, the palette,
// and the primitives below the screen (keyboard test and flush, waiting in
// "seconds" of 18 PC timer ticks, standard output). The terminal is brought
// up to date from the screen at most about 30 times a second while work
// runs, and always before a wait, a key test and the end.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/palette.h"
#include "console/text_screen.h"
#include "platform/platform.h"

namespace korviden {

/// Length of one "second" of WaitSeconds: 18 ticks of the 1,193,182 Hz / 65,536
/// PC timer, in microseconds.
inline constexpr uint64_t kWaitSecondMicros = 18ull * 65536ull * 1000000ull / 1193182ull;

/// Shortest time between two frames sent to the terminal while work runs.
inline constexpr uint64_t kFrameIntervalMs = 33;

/// The colours of a plain screen, the one a run leaves behind: light grey
/// on black.
inline constexpr int16_t kPlainForeground = 7;
inline constexpr int16_t kPlainBackground = 0;

class Console {
 public:
  explicit Console(Platform& platform) : platform_(platform) {}

  Platform& platform() { return platform_; }
  TextScreen& screen() { return screen_; }
  const ScreenPalette& palette() const { return palette_; }
  void SetPalette(const ScreenPalette& palette) { palette_ = palette; }

  /// Sends the screen to the terminal if it changed since the last frame.
  void Refresh();
  /// True when the frame interval since the last frame has passed.
  bool FrameDue() { return platform_.MonotonicMs() >= nextFrameMs_; }

  /// Discards every waiting key.
  void FlushKeyboard();
  /// True when a key is waiting; nothing is taken.
  bool KeyWaiting();
  /// Waits n "seconds" (n taken as unsigned 16-bit); returns early only when
  /// a signal arrives, leaving it pending for the caller.
  void WaitSeconds(int16_t n);
  /// Writes the text to standard output, code 255 as a blank.
  void WriteStdout(std::string_view text);
  /// The first failure to write standard output, or kNoError.
  DosError StdoutError() const { return stdoutError_; }
  /// The ending of every run that painted: the screen cleared in the plain
  /// colours, the cursor shown at the top left, and the terminal brought up
  /// to date.
  void ClearToPlainScreen();

 private:
  Platform& platform_;
  TextScreen screen_;
  ScreenPalette palette_{};
  uint64_t shownVersion_ = 0;
  uint64_t nextFrameMs_ = 0;
  DosError stdoutError_;
};

}  // namespace korviden
