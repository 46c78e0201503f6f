// Memory: the free-memory figure, and what happens when memory runs out.
//
// The system's available memory (on Linux MemAvailable of /proc/meminfo),
// lowered to the room left under the address-space and data-size limits of
// the process, never negative and capped at 2,147,483,647, the largest
// figure the program can take. Each system's binding measures the figures
// (HostCalls::MeasureMemory); the rest is the same everywhere.
//
// An allocation that fails throws std::bad_alloc, and the run ends through
// its error exit. For that to work when memory is truly gone (throwing needs
// memory too, and so does the exit), a cushion is put by at the start and
// given back at the first failure. A failure with no cushion left cannot end
// in order: the terminal is given back without allocating, a line goes to
// standard error, and the process ends with status 1: each system's platform
// knows how, and hands that ending over when it arms the cushion.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace korviden {

inline constexpr int64_t kFreeMemoryCap = 2147483647;

/// What the figure is made of, all in bytes.
struct MemoryFigures {
  std::optional<int64_t> available;          ///< the system's available memory
  std::optional<int64_t> addressSpaceLimit;  ///< nothing when unlimited
  int64_t addressSpaceUsed = 0;              ///< the process's virtual size
  std::optional<int64_t> dataLimit;          ///< nothing when unlimited
  int64_t dataUsed = 0;                      ///< the process's data and stack size
};

/// The free-memory figure from its parts.
int64_t FreeMemoryFrom(const MemoryFigures& figures);

/// The line on standard error when not even the cushion is left.
inline constexpr std::string_view kOutOfMemoryLine = "korviden: insufficient memory\n";

/// Puts the cushion by and makes failed allocations end as described
/// above; `endForWantOfMemory` is the ending when not even the cushion is
/// left, and must not return. Calling it again changes nothing.
void ArmMemoryExhaustion(void (*endForWantOfMemory)());

/// For a failed allocation that did not come through operator new (a
/// system function that allocates): ends as a failed operator new would.
[[noreturn]] void AllocationFailed();

}  // namespace korviden
