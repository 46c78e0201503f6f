// write_headers N: the floor for the area pass. For n from 1 to N it deletes
// n.HDR in the current directory and writes it anew with 1,296 bytes (16
// lines of 79 columns and CR LF, the size of a full area header): unlink,
// then open, write, close. That is the file-system work the area pass cannot
// avoid, with nothing else around it.
//
// Built by bench/run.sh with g++ -O2; not part of the program's build.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kLineWidth = 79;
constexpr int kLines = 16;
constexpr int kHeaderBytes = kLines * (kLineWidth + 2);  // 1,296

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_headers N\n");
    return 2;
  }
  const long areas = std::strtol(argv[1], nullptr, 10);
  if (areas < 0 || areas > 32767) {
    std::fprintf(stderr, "write_headers: N must be 0 to 32767\n");
    return 2;
  }
  char header[kHeaderBytes];
  std::memset(header, ' ', sizeof header);
  for (int line = 0; line < kLines; ++line) {
    header[line * (kLineWidth + 2) + kLineWidth] = '\r';
    header[line * (kLineWidth + 2) + kLineWidth + 1] = '\n';
  }
  char name[16];
  for (long n = 1; n <= areas; ++n) {
    std::snprintf(name, sizeof name, "%ld.HDR", n);
    unlink(name);  // a missing file is no failure, as in the area pass
    const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header) ||
        close(fd) != 0) {
      std::fprintf(stderr, "write_headers: %s: %s\n", name, std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
