// write_headers [--rename] N: the floor for the area pass. For n from 1 to N
// it writes n.HDR in the current directory with 1,296 bytes (16 lines of 79
// columns and CR LF, the size of a full area header), nothing else around
// it. With --rename, as the area pass puts a header in place: open, write
// and close n.HD$, then rename it over n.HDR. Without, the floor before
// headers were put in place whole: unlink n.HDR, then open, write, close.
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
  const bool renaming = argc == 3 && std::strcmp(argv[1], "--rename") == 0;
  if (argc != 2 && !renaming) {
    std::fprintf(stderr, "usage: write_headers [--rename] N\n");
    return 2;
  }
  const long areas = std::strtol(argv[argc - 1], nullptr, 10);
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
  char temporary[16];
  for (long n = 1; n <= areas; ++n) {
    std::snprintf(name, sizeof name, "%ld.HDR", n);
    std::snprintf(temporary, sizeof temporary, "%ld.HD$", n);
    if (!renaming) unlink(name);  // a missing file is no failure, as in the area pass
    const char* written = renaming ? temporary : name;
    const int fd = open(written, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || write(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header) ||
        close(fd) != 0 || (renaming && rename(temporary, name) != 0)) {
      std::fprintf(stderr, "write_headers: %s: %s\n", name, std::strerror(errno));
      return 1;
    }
  }
  return 0;
}
