/*
 * Checks the millisecond conversion on fixed times, then the live clock against the fine clock,
 * its own earlier readings and a sleep.
 */
#include "platform/posix/posix_clock.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace korviden {
namespace {

TEST(MonotonicClock, WholeMillisecondsRoundDown) {
  struct Case {
    timespec time;
    uint64_t ms;
  } const cases[] = {
      {{0, 0}, 0},
      {{0, 999999}, 0},
      {{0, 1000000}, 1},
      {{1, 999999999}, 1999},
      {{4000000, 500000000}, 4000000500},  // far beyond 2^32 ms
  };
  for (const Case& c : cases) EXPECT_EQ(WholeMilliseconds(c.time), c.ms);
}

// Coarse or not, the clock follows real time to within a tick or two.
TEST(MonotonicClock, NeverGoesBackAndFollowsASleep) {
  const uint64_t start = MonotonicMilliseconds();
  timespec fine{};
  clock_gettime(CLOCK_MONOTONIC, &fine);
  // The coarse reading is taken first and lags the fine clock, so it cannot be ahead.
  EXPECT_LE(start, WholeMilliseconds(fine));
  // The 25 ms cover a coarse tick of up to 10 ms plus some delay between the two reads.
  EXPECT_GE(start + 25, WholeMilliseconds(fine));
  uint64_t last = start;
  for (int i = 0; i < 1000; ++i) {
    const uint64_t now = MonotonicMilliseconds();
    ASSERT_GE(now, last);
    last = now;
  }
  const timespec pause{0, 60 * 1000000};
  nanosleep(&pause, nullptr);
  // A stale tick in the last reading can shorten the measured 60 ms, so 40 ms is enough.
  EXPECT_GE(MonotonicMilliseconds() - start, 60u - 20u);
}

}  // namespace
}  // namespace korviden
