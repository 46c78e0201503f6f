/*
 * Brings the terminal up to date before a wait, key test, keyboard flush or standard output
 * reaches the platform, with Refresh sending a frame only when the screen's version has changed.
 */
#include "console/console.h"

#include <string>

namespace korviden {

// A screen never painted is never shown, so that a quiet run leaves the
// terminal's contents alone.
void Console::Refresh() {
  if (screen_.Version() == shownVersion_) return;
  platform_.PresentScreen(screen_.Image());
  shownVersion_ = screen_.Version();
  nextFrameMs_ = platform_.MonotonicMs() + kFrameIntervalMs;
}

void Console::ClearToPlainScreen() {
  screen_.SetColors(kPlainForeground, kPlainBackground);
  screen_.ClearScreen();
  screen_.SetCursorVisible(true);
  Refresh();
}

void Console::FlushKeyboard() {
  Refresh();
  platform_.FlushKeyboard();
}

bool Console::KeyWaiting() {
  Refresh();
  return platform_.KeyWaiting();
}

void Console::WaitSeconds(int16_t n) {
  Refresh();
  const uint16_t count = static_cast<uint16_t>(n);
  if (count == 0) return;
  const uint64_t start = platform_.MonotonicMs();
  // Rounds to the nearest millisecond: n = 1 waits 989 ms. An n of -1 counts as 65,535.
  const uint64_t deadline = start + (count * kWaitSecondMicros + 500) / 1000;
  // The loop sleeps again if SleepUntil returns before the deadline with no signal pending.
  while (platform_.MonotonicMs() < deadline) {
    if (platform_.PendingSignal() != 0) return;
    platform_.SleepUntil(deadline);
  }
}

void Console::WriteStdout(std::string_view text) {
  Refresh();
  std::string bytes(text);
  for (char& c : bytes) {
    if (static_cast<uint8_t>(c) == 255) c = ' ';
  }
  const DosError error = platform_.WriteStdout(bytes);
  // Later failures do not replace the first.
  if (stdoutError_ == kNoError) stdoutError_ = error;
}

}  // namespace korviden
