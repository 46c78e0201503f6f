#include "platform/memory.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace korviden {

namespace {

// Enough for the exception and the error exit with room to spare: the exit
// writes a few short lines and one frame at most. Never touched, it costs
// address space only.
constexpr size_t kCushionBytes = 256 * 1024;

void* cushion = nullptr;
bool armed = false;
void (*endWithoutCushion)() = nullptr;

// operator new calls this on every failure, and would try again if it
// returned.
void OnAllocationFailure() {
  if (cushion == nullptr) {
    endWithoutCushion();
    std::abort();  // the ending returned: the signal handler still restores
  }
  std::free(cushion);
  cushion = nullptr;
  throw std::bad_alloc();
}

}  // namespace

void ArmMemoryExhaustion(void (*endForWantOfMemory)()) {
  if (armed) return;
  armed = true;
  endWithoutCushion = endForWantOfMemory;
  // Without a cushion, memory is already too short for an ordered ending:
  // the run goes on and ends at once should an allocation fail.
  cushion = std::malloc(kCushionBytes);
  std::set_new_handler(OnAllocationFailure);
}

void AllocationFailed() {
  if (armed) OnAllocationFailure();
  throw std::bad_alloc();
}

int64_t FreeMemoryFrom(const MemoryFigures& figures) {
  int64_t free = figures.available.value_or(kFreeMemoryCap);
  if (figures.addressSpaceLimit) {
    free = std::min(free, *figures.addressSpaceLimit - figures.addressSpaceUsed);
  }
  if (figures.dataLimit) free = std::min(free, *figures.dataLimit - figures.dataUsed);
  return std::clamp<int64_t>(free, 0, kFreeMemoryCap);
}

}  // namespace korviden
