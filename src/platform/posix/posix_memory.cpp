// The free-memory figures on a POSIX system: /proc for the available
// memory and the process's size, getrlimit for its limits.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/memory.h"

namespace korviden {

namespace {

// Files under /proc report no useful size, so the text is read in chunks until end of file. Only a
// failed open gives nullopt; a read that fails later returns whatever came before it.
std::optional<std::string> ReadSmallFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string contents;
  char chunk[4096];
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    contents.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return contents;
}

// No limit, a failed query and a limit beyond int64_t all come back as nullopt, so the caller sees
// a limit only where there is a number to subtract from.
std::optional<int64_t> SoftLimit(int resource) {
  rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  if (limit.rlim_cur > static_cast<rlim_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(limit.rlim_cur);
}

}  // namespace

MemoryFigures MeasureMemory() {
  MemoryFigures figures;
  const int64_t pageSize = sysconf(_SC_PAGESIZE);
  if (std::optional<std::string> meminfo = ReadSmallFile("/proc/meminfo")) {
    figures.available = ParseMemAvailable(*meminfo);
  }
  if (!figures.available) {  // an older kernel: free pages are the best guess
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    if (pages > 0 && pageSize > 0) figures.available = static_cast<int64_t>(pages) * pageSize;
  }
  figures.addressSpaceLimit = SoftLimit(RLIMIT_AS);
  figures.dataLimit = SoftLimit(RLIMIT_DATA);
  // The sizes in use matter only against a limit, so without one statm is not read at all.
  if (figures.addressSpaceLimit || figures.dataLimit) {
    if (std::optional<std::string> text = ReadSmallFile("/proc/self/statm")) {
      if (std::optional<StatmPages> pages = ParseStatm(*text)) {
        // statm counts pages: with 4096-byte pages, a size of 5000 is 20480000 bytes.
        figures.addressSpaceUsed = pages->size * pageSize;
        figures.dataUsed = pages->data * pageSize;
      }
    }
  }
  return figures;
}

}  // namespace korviden
