// A library preloaded into the built program (LD_PRELOAD) by the crash
// tests: it counts the allocations the process asks of the C library and
// refuses some of them, as a system short of memory would.
//   REFUSE_ALLOCATION=N      the Nth allocation (from 1) is refused;
//   REFUSE_FROM_THEN_ON=1    and so is every later one;
//   COUNT_ALLOCATIONS=FILE   the number of allocations asked for is written
//                            to FILE when the process exits normally.
// malloc, calloc, realloc and the aligned forms are counted alike; the
// C++ library's operator new ends in one of them. The C library's own
// entry points do the work (glibc only, as the test is Linux only).
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* old, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

unsigned long long asked = 0;
unsigned long long refusedFrom = 0;  // 0: none
bool fromThenOn = false;
bool configured = false;

unsigned long long Number(const char* text) {
  return text ? std::strtoull(text, nullptr, 10) : 0;
}

// getenv allocates nothing, so it may be asked from inside malloc.
void Configure() {
  configured = true;
  refusedFrom = Number(std::getenv("REFUSE_ALLOCATION"));
  fromThenOn = Number(std::getenv("REFUSE_FROM_THEN_ON")) != 0;
}

// Whether this allocation, the next one, is refused.
bool Refused() {
  if (!configured) Configure();
  ++asked;
  if (refusedFrom == 0 || asked < refusedFrom) return false;
  if (asked == refusedFrom || fromThenOn) {
    errno = ENOMEM;
    return true;
  }
  return false;
}

__attribute__((destructor)) void WriteCount() {
  const char* path = std::getenv("COUNT_ALLOCATIONS");
  if (path == nullptr) return;
  if (FILE* f = std::fopen(path, "w")) {
    std::fprintf(f, "%llu\n", asked);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

void* malloc(size_t size) {
  return Refused() ? nullptr : __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  return Refused() ? nullptr : __libc_calloc(count, size);
}
void* realloc(void* old, size_t size) {
  return Refused() ? nullptr : __libc_realloc(old, size);
}
void* memalign(size_t alignment, size_t size) {
  return Refused() ? nullptr : __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  return memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  if (Refused()) return ENOMEM;
  void* p = __libc_memalign(alignment, size);
  if (p == nullptr) return ENOMEM;
  *out = p;
  return 0;
}

}  // extern "C"
