#include "platform/system_platform.h"

#include <algorithm>

namespace korviden {

namespace {

// A signal that arrives just before a wait begins is noticed after at most
// this long.
constexpr uint64_t kLongestSleepMs = 100;

}  // namespace

void SystemPlatform::SleepUntil(uint64_t deadline) {
  for (;;) {
    if (PendingSignal() != 0) return;
    const uint64_t now = MonotonicMs();
    if (now >= deadline) return;
    WaitAtMost(std::min(deadline - now, kLongestSleepMs));
  }
}

TextDevice& SystemPlatform::Device() {
  if (!device_) device_ = OpenTextDevice();
  return *device_;
}

bool SystemPlatform::KeyWaiting() {
  return Device().KeyWaiting();
}
std::optional<Key> SystemPlatform::TakeKey() {
  return Device().TakeKey();
}
void SystemPlatform::FlushKeyboard() {
  Device().FlushKeyboard();
}
bool SystemPlatform::HasTerminal() {
  return Device().CanPaint();
}
void SystemPlatform::PresentScreen(const ScreenImage& image) {
  Device().Present(image);
}
void SystemPlatform::RestoreTerminal() {
  if (device_) device_->Restore();
}

}  // namespace korviden
