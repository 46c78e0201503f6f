/*
 * Turns the coarse monotonic clock into a 64-bit count of milliseconds.
 */
#include "platform/posix/posix_clock.h"

namespace korviden {

uint64_t MonotonicMilliseconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return WholeMilliseconds(now);
}

uint64_t WholeMilliseconds(const timespec& time) {
  // Widening before the multiplication keeps a 32-bit tv_sec from overflowing.
  return static_cast<uint64_t>(time.tv_sec) * 1000 + static_cast<uint64_t>(time.tv_nsec) / 1000000;
}

}  // namespace korviden
