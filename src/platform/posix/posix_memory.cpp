// The free-memory figures on a POSIX system: /proc for the available
// memory and the process's size, getrlimit for its limits.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <string>

#include "platform/memory.h"
#include "platform/posix/posix_host.h"

namespace korviden {

namespace {

// MeasureMemory reads small /proc files whole into strings, and the two parsers turn that text
// into numbers without touching the system, cutting them off the front with TakeNumber. Failure
// travels up as an empty optional, so a source that cannot be read or parsed leaves its figure
// unassigned and the rest are still gathered. Kilobytes and pages become bytes before they are
// stored.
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
  // Counted from the start of the untrimmed text, so the skipped blanks go too; a failed parse
  // leaves the text unmoved.
  text->remove_prefix(end - text->data());
  return value;
}

std::optional<std::string> ReadSmallFile(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string contents;
  char chunk[4096];
  // Read to the end in chunks, as /proc files report a size of 0.
  for (;;) {
    const ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    contents.append(chunk, static_cast<size_t>(got));
  }
  close(fd);
  return contents;
}

// No value means unlimited, unknown or too large for int64_t.
std::optional<int64_t> SoftLimit(int resource) {
  rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  if (limit.rlim_cur > static_cast<rlim_t>(INT64_MAX)) return std::nullopt;
  return static_cast<int64_t>(limit.rlim_cur);
}

}  // namespace

std::optional<int64_t> ParseMemAvailable(std::string_view meminfo) {
  constexpr std::string_view kKey = "MemAvailable:";
  size_t at = 0;
  while (at < meminfo.size()) {
    size_t end = meminfo.find('\n', at);
    if (end == std::string_view::npos) end = meminfo.size();
    std::string_view line = meminfo.substr(at, end - at);
    // After a last line without a newline this passes the size, which ends the loop.
    at = end + 1;
    if (!line.starts_with(kKey)) continue;
    line.remove_prefix(kKey.size());
    std::optional<int64_t> kilobytes = TakeNumber(&line);
    // Checked before multiplying, so the product cannot overflow: 2048 kB gives 2097152.
    if (!kilobytes || *kilobytes > INT64_MAX / 1024) return std::nullopt;
    return *kilobytes * 1024;
  }
  return std::nullopt;
}

std::optional<StatmPages> ParseStatm(std::string_view statm) {
  // size resident shared text lib data dt
  int64_t fields[6];
  // Each call moves statm on, so "500 80 60 10 0 120 0" yields size 500 and data 120; the seventh
  // number is not read.
  for (int64_t& field : fields) {
    std::optional<int64_t> value = TakeNumber(&statm);
    if (!value) return std::nullopt;
    field = *value;
  }
  return StatmPages{fields[0], fields[5]};
}

MemoryFigures PosixHost::MeasureMemory() {
  MemoryFigures figures;
  const int64_t pageSize = sysconf(_SC_PAGESIZE);
  if (std::optional<std::string> meminfo = ReadSmallFile("/proc/meminfo")) {
    figures.available = ParseMemAvailable(*meminfo);
  }
  if (!figures.available) {  // an older kernel: free pages are the best guess
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    // sysconf gives -1 for an unknown value, which must not become a figure.
    if (pages > 0 && pageSize > 0) figures.available = static_cast<int64_t>(pages) * pageSize;
  }
  figures.addressSpaceLimit = SoftLimit(RLIMIT_AS);
  figures.dataLimit = SoftLimit(RLIMIT_DATA);
  // Usage is read only when there is a limit to set it against.
  if (figures.addressSpaceLimit || figures.dataLimit) {
    if (std::optional<std::string> text = ReadSmallFile("/proc/self/statm")) {
      if (std::optional<StatmPages> pages = ParseStatm(*text)) {
        figures.addressSpaceUsed = pages->size * pageSize;
        figures.dataUsed = pages->data * pageSize;
      }
    }
  }
  return figures;
}

}  // namespace korviden
