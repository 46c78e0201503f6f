#include "platform/memory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <new>
#include <string>

namespace korviden {

namespace {

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  return text;
}

// A whole number at the front of `text` (after blanks), which is moved past it.
std::optional<int64_t> TakeNumber(std::string_view* text) {
  std::string_view rest = SkipBlanks(*text);
  int64_t value = 0;
  auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), value);
  if (error != std::errc() || value < 0) return std::nullopt;
  text->remove_prefix(end - text->data());
  return value;
}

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

std::optional<int64_t> ParseMemAvailable(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = 0;
  while (at < meminfo.size()) {
    size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    std::optional<int64_t> kilobytes = TakeNumber(&line);
    if (!kilobytes || *kilobytes > INT64_MAX / 1024) return std::nullopt;
    return *kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<StatmPages> ParseStatm(std::string_view statm) {
  // size resident shared text lib data dt
  int64_t fields[6];
  for (int64_t& field : fields) {
    std::optional<int64_t> value = TakeNumber(&statm);
    if (!value) return std::nullopt;
    field = *value;
  }
  return StatmPages{fields[0], fields[5]};
}

}  // namespace korviden
