// plain_night MODE N DATABASE: the plainest program that does a night's
// input and output, the floor korviden's quiet run is measured against. It
// reads DATABASE to its end in 1 MiB blocks, then, for n from 1 to N, in the
// current directory:
//
//   changed    writes n.HD$ with 1,296 bytes (16 lines of 79 columns and
//              CR LF, the size of a full area header) and renames it over
//              n.HDR, as a header that changed is put in place
//   unchanged  opens n.HDR, reads up to 1,297 bytes, compares them with the
//              1,296 bytes it holds and closes it, as a header found the
//              same is left alone
//   scan       nothing: the read of DATABASE alone
//
// plain_night plant N changes the first byte of every n.HDR in place, so
// that the next run finds each old header different from the new one (a
// hyperfine --prepare step, not measured).
//
// Built by bench/run.sh with g++ -O2; not part of the program's build.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr int kLineWidth = 79;
constexpr int kLines = 16;
constexpr int kHeaderBytes = kLines * (kLineWidth + 2);  // 1,296
constexpr size_t kReadBlock = size_t{1} << 20;

int Fail(const char* what) {
  std::fprintf(stderr, "plain_night: %s: %s\n", what, std::strerror(errno));
  return 1;
}

bool ReadToEnd(const char* path) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::vector<char> block(kReadBlock);
  ssize_t got;
  while ((got = read(fd, block.data(), block.size())) > 0) {
  }
  return close(fd) == 0 && got == 0;
}

// The first byte of the file, flipped in place.
bool Plant(const char* name) {
  const int fd = open(name, O_RDWR | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT;
  char first = 0;
  const bool ok = pread(fd, &first, 1, 0) == 1 && (first ^= 1, pwrite(fd, &first, 1, 0) == 1);
  return close(fd) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view mode = argc >= 3 ? argv[1] : "";
  const bool planting = argc == 3 && mode == "plant";
  if (!planting && (argc != 4 || (mode != "changed" && mode != "unchanged" && mode != "scan"))) {
    std::fprintf(stderr,
                 "usage: plain_night changed|unchanged|scan N DATABASE\n"
                 "       plain_night plant N\n");
    return 2;
  }
  const long areas = std::strtol(argv[2], nullptr, 10);
  if (areas < 0 || areas > 32767) {
    std::fprintf(stderr, "plain_night: N must be 0 to 32767\n");
    return 2;
  }
  if (!planting && !ReadToEnd(argv[3])) return Fail(argv[3]);
  char header[kHeaderBytes];
  std::memset(header, ' ', sizeof header);
  for (int line = 0; line < kLines; ++line) {
    header[line * (kLineWidth + 2) + kLineWidth] = '\r';
    header[line * (kLineWidth + 2) + kLineWidth + 1] = '\n';
  }
  char old[kHeaderBytes + 1];
  long same = 0;
  char name[16];
  char temporary[16];
  for (long n = 1; n <= areas && mode != "scan"; ++n) {
    std::snprintf(name, sizeof name, "%ld.HDR", n);
    if (planting) {
      if (!Plant(name)) return Fail(name);
    } else if (mode == "changed") {
      std::snprintf(temporary, sizeof temporary, "%ld.HD$", n);
      const int fd = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
      if (fd < 0 || write(fd, header, sizeof header) != static_cast<ssize_t>(sizeof header) ||
          close(fd) != 0 || rename(temporary, name) != 0) {
        return Fail(name);
      }
    } else {
      const int fd = open(name, O_RDONLY | O_CLOEXEC);
      if (fd < 0) return Fail(name);
      const ssize_t got = read(fd, old, sizeof old);
      if (got < 0 || close(fd) != 0) return Fail(name);
      same += got == kHeaderBytes && std::memcmp(old, header, kHeaderBytes) == 0;
    }
  }
  return same < 0;  // the comparison's outcome is used, so it is made
}
