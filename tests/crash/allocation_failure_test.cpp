// Whole runs in which allocations fail on purpose: this binary replaces the
// global operator new with one that can be told to fail the Nth allocation
// of a run (and, persistently, every one after it). A run is made to fail at
// every point in turn, until one completes without reaching it. Every ending
// must be the "Insufficient memory" error exit (status 1), or the operator's
// ESC or a completed run, never an exception out of the program, with every
// file closed, nothing but whole headers left, and the terminal given back.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures.h"
#include "run/run_sequence.h"
#include "sample_bbs/bbs_builder.h"

namespace {

struct Countdown {
  bool armed = false;
  bool persistent = false;  ///< every allocation from failAt on fails
  long count = 0;           ///< allocations since armed
  long failAt = 0;
  long failed = 0;
};
Countdown countdown;

bool ShouldFail() {
  if (!countdown.armed) return false;
  ++countdown.count;
  const bool fail = countdown.count == countdown.failAt ||
                    (countdown.persistent && countdown.count > countdown.failAt);
  if (fail) ++countdown.failed;
  return fail;
}

void* Allocate(std::size_t size) {
  if (ShouldFail()) throw std::bad_alloc();
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t alignment) {
  if (ShouldFail()) throw std::bad_alloc();
  const std::size_t align = static_cast<std::size_t>(alignment);
  const std::size_t rounded = (size + align - 1) / align * align;
  if (void* block = std::aligned_alloc(align, rounded == 0 ? align : rounded)) return block;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t a) {
  return AllocateAligned(size, a);
}
void* operator new[](std::size_t size, std::align_val_t a) {
  return AllocateAligned(size, a);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  try {
    return Allocate(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
void operator delete(void* block) noexcept {
  std::free(block);
}
void operator delete[](void* block) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete(void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept {
  std::free(block);
}

namespace korviden {
namespace {

sample_bbs::Bbs DemoBbs() {
  std::ifstream in(KORVIDEN_DEMO_BBS);
  std::stringstream text;
  text << in.rdbuf();
  sample_bbs::Bbs bbs;
  std::string error;
  if (!sample_bbs::ParseDescription(text.str(), &bbs, &error)) ADD_FAILURE() << error;
  return bbs;
}

struct Ending {
  int status = -1;
  bool reached = false;  ///< the failing allocation came
  bool escaped = false;  ///< an exception left RunProgram
  std::string stdoutText;
  bool deviceTaken = false;  ///< the terminal left in the program's modes
  size_t openFiles = 0;
  std::vector<std::string> cutHeaders;  ///< headers in the making, or not whole
};

Ending RunFailingAt(const sample_bbs::Bbs& bbs, std::string_view tail, long failAt,
                    bool persistent) {
  Ending ending;
  FakePlatform platform;
  InstallBbs(platform, bbs);
  countdown = Countdown{.armed = true, .persistent = persistent, .failAt = failAt};
  try {
    ending.status = RunProgram(platform, tail);
  } catch (...) {
    ending.escaped = true;
  }
  ending.reached = countdown.failed > 0;
  countdown.armed = false;
  ending.stdoutText = platform.Stdout();
  ending.deviceTaken = platform.DeviceTaken();
  ending.openFiles = platform.OpenFileCount();
  for (const std::string& name : platform.FileNames()) {
    const size_t size = platform.FileBytes(name).size();
    if (name.ends_with(".HD$") || (name.ends_with(".HDR") && size != 6 * 81 && size != 16 * 81)) {
      ending.cutHeaders.push_back(name);
    }
  }
  return ending;
}

// Fails each allocation point in turn; returns how many points the run has.
// Unhindered, the run ends with `status`.
long SweepFailures(std::string_view tail, bool persistent, int status = 0) {
  const sample_bbs::Bbs bbs = DemoBbs();
  for (long n = 1;; ++n) {
    const Ending ending = RunFailingAt(bbs, tail, n, persistent);
    SCOPED_TRACE("allocation " + std::to_string(n));
    EXPECT_FALSE(ending.escaped);
    EXPECT_EQ(ending.openFiles, 0u);
    EXPECT_EQ(ending.cutHeaders, std::vector<std::string>{});
    EXPECT_FALSE(ending.deviceTaken);
    if (!ending.reached) {
      EXPECT_EQ(ending.status, status);
      return n - 1;
    }
    EXPECT_EQ(ending.status, 1);
    // A fake platform that keeps what it is given may find no room for the
    // message when every allocation fails; the real one needs none.
    if (!persistent) {
      EXPECT_NE(ending.stdoutText.find(">> Insufficient memory <<\r\n"), std::string::npos)
          << ending.stdoutText;
    }
    if (::testing::Test::HasFailure()) return n;
  }
}

TEST(AllocationFailure, EveryPointOfAScreenRunEndsInOrder) {
  EXPECT_GT(SweepFailures("PELLMORE", false), 100);
}

TEST(AllocationFailure, EveryPointOfAQuietRunEndsInOrder) {
  EXPECT_GT(SweepFailures("PELLMORE -q", false), 50);
}

TEST(AllocationFailure, MemoryGoneForGoodStillEndsWithStatus1) {
  EXPECT_GT(SweepFailures("PELLMORE", true), 100);
  EXPECT_GT(SweepFailures("PELLMORE -q", true), 50);
}

TEST(AllocationFailure, UsageTextAndCommandLineErrors) {
  EXPECT_GT(SweepFailures("", false), 0);
  EXPECT_GT(SweepFailures("x y z", false, 1), 0);
}

}  // namespace
}  // namespace korviden
