// The one clock of the POSIX platform: the run's timing and the terminal's
// key timing read the same clock the same way.
//
// CLOCK_MONOTONIC_COARSE is read without a system call at a fraction of the
// cost of the fine clock, which matters to the scan that looks at it every
// few records; its resolution (one kernel tick, 1 to 10 ms) is finer than
// anything the program times, the 25 ms escape window the finest.
#pragma once

#include <cstdint>
#include <ctime>

namespace korviden {

/// Milliseconds since an arbitrary start; never goes back.
uint64_t MonotonicMilliseconds();

/// A time of the system's clocks in whole milliseconds, rounded down.
uint64_t WholeMilliseconds(const timespec& time);

}  // namespace korviden
