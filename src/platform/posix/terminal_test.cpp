#include "platform/posix/terminal.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>

namespace korviden {
namespace {

TEST(PollTimeout, IsNeverNegativeAndAlwaysFitsAnInt) {
  struct Case {
    uint64_t deadline;
    uint64_t now;
    int timeout;
  } const cases[] = {
      {1025, 1000, 25},         {1000, 1000, 0},
      {999, 1000, 0},  // passed: a plain cast made this -1, a wait without end
      {0, UINT64_MAX, 0},       {uint64_t{INT_MAX} + 5000, 5000, INT_MAX},
      {UINT64_MAX, 0, INT_MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deadline);
    EXPECT_EQ(PollTimeoutMs(c.deadline, c.now), c.timeout);
  }
}

}  // namespace
}  // namespace korviden
