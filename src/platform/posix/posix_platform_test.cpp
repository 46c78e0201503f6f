#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/ascii.h"
#include "platform/memory.h"
#include "platform/posix/posix_errors.h"
#include "platform/posix/posix_host.h"
#include "pty_child.h"
#include "temporary_directory.h"
#include "whole_files.h"

namespace korviden {
namespace {

// A temporary directory, made the current one for the test's duration.
class PosixPlatformTest : public ::testing::Test {
 protected:
  void MakeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ + "/" + name, std::ios::binary) << bytes;
  }
  void MakeDirectory(const std::string& name) {
    std::filesystem::create_directories(root_ + "/" + name);
  }
  std::string Contents(const std::string& name) {
    std::ifstream in(root_ + "/" + name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::string> Listing(const std::string& directory = "") {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(root_ + "/" + directory)) {
      names.push_back(entry.path().filename());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  DosError ReadWhole(std::string_view name, std::string* bytes) {
    return test_support::ReadWhole(platform_, name, bytes);
  }
  DosError WriteWhole(std::string_view name, std::string_view bytes) {
    return test_support::WriteWhole(platform_, name, bytes);
  }

  test_support::TemporaryDirectory temporary_{"posix",
                                              test_support::TemporaryDirectory::Current::kEnter};
  std::string root_ = temporary_.path().string();
  PosixHost host_{[this](char drive) -> std::optional<std::string> {
    if (drive == 'D') return root_;
    if (drive == 'M') return root_ + "/gone";
    if (drive == 'F') return root_ + "/top.dat";  // a plain file
    return std::nullopt;
  }};
  Platform platform_{host_};
};

std::string Backslashed(std::string path) {
  std::replace(path.begin(), path.end(), '/', '\\');
  return path;
}

// What only POSIX has beyond the names every platform opens alike
// (platform_contract_test.cpp): names relative to the current directory, a
// host path written the DOS way, names in any case on a file system where
// case counts (several spellings of one name, a file beside a directory of
// the name in another case), a drive mapped to a plain file, and symbolic
// links.
TEST_F(PosixPlatformTest, OpensDosNames) {
  MakeFile("top.dat", "top");
  MakeFile("pellmore.cfg", "second in name order");
  MakeFile("Pellmore.cfg", "first in name order");
  MakeFile("BBS", "a plain file");
  MakeDirectory("bbs");
  MakeFile("bbs/MAKEWILD.DAT", "wild");
  ASSERT_EQ(symlink("loop", (root_ + "/loop").c_str()), 0);
  const std::string tooLong(300, 'N');
  const std::string here = std::filesystem::path(root_).filename();
  struct Case {
    std::string name;
    DosError error;
    std::string bytes;
  } const cases[] = {
      {"Top.Dat", kNoError, "top"},
      {"..\\" + AsciiUpper(here) + "\\TOP.DAT", kNoError, "top"},
      {AsciiUpper(Backslashed(root_)) + "\\TOP.DAT", kNoError, "top"},
      {"PELLMORE.CFG", kNoError, "first in name order"},
      {"BBS\\MAKEWILD.DAT", kNoError, "wild"},
      {"F:\\BBS\\MAKEWILD.DAT", kPathNotFound, ""},
      // Any failure of an open for reading that none of 76, 70, 75 names.
      {"loop", kFileNotFound, ""},
      {tooLong + "\\top.dat", kFileNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    EXPECT_EQ(ReadWhole(c.name, &bytes), c.error);
    EXPECT_EQ(bytes, c.bytes);
  }
  // A directory that is not there is told in the program's words, whatever
  // the system says of a path through a plain file.
  std::string bytes;
  EXPECT_EQ(ReadWhole("F:\\BBS\\MAKEWILD.DAT", &bytes).cause(), 0);
}

TEST_F(PosixPlatformTest, FifosAreRefusedWithoutWaiting) {
  ASSERT_EQ(mkfifo((root_ + "/pipe.dat").c_str(), 0600), 0);
  FileId file;
  // A blocking open would wait here for a writer. The non-blocking one succeeds, and OpenRead then
  // refuses the descriptor because it is no regular file.
  EXPECT_EQ(platform_.OpenRead("PIPE.DAT", &file), kAccessDenied);
  // The name is spelled exactly as on disk, so the FIFO is not removed as a case variant. Opening
  // it for writing with no reader fails with ENXIO, which maps to 75.
  EXPECT_EQ(platform_.CreateReplacing("pipe.dat", &file), kAccessDenied);
}

// Only plain files are read: a device may never end (/dev/zero), and a
// socket cannot be read at a position. Each is refused as a FIFO is.
TEST_F(PosixPlatformTest, DevicesAndSocketsAreNotRead) {
  const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = root_ + "/sock.dat";
  // The path must be shorter than sun_path: copy() adds no terminator, and the zeroed structure
  // supplies it only if a byte is left over.
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  // The devices do open and are refused by the check for a regular file, while the socket already
  // fails at open with ENXIO. The "." in the second name must be passed over.
  std::vector<std::string> names = {"\\DEV\\ZERO", "\\DEV\\.\\NULL", "SOCK.DAT"};
  // A block device is there to open only for root.
  if (access("/dev/loop0", R_OK) == 0) names.push_back("\\DEV\\LOOP0");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    FileId file;
    EXPECT_EQ(platform_.OpenRead(name, &file), kAccessDenied);
  }
  close(listener);
}

TEST_F(PosixPlatformTest, DeleteRemovesEveryCaseVariant) {
  MakeFile("12.hdr", "a");
  MakeFile("12.Hdr", "b");
  MakeFile("13.HDR", "c");
  MakeDirectory("Sub");
  MakeFile("Sub/x.hdr", "d");
  // Neither file has exactly this name, so the first unlink finds nothing and both go in the loop
  // over the variants.
  EXPECT_EQ(platform_.Delete("12.HDR"), kNoError);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"13.HDR", "Sub"}));
  EXPECT_EQ(platform_.Delete("12.HDR"), kFileNotFound);
  EXPECT_EQ(platform_.Delete("sub\\X.HDR"), kNoError);
  EXPECT_EQ(Listing("Sub"), std::vector<std::string>{});
  EXPECT_EQ(platform_.Delete("nodir\\13.HDR"), kPathNotFound);
  EXPECT_EQ(platform_.Delete("M:13.HDR"), kPathNotFound);
  EXPECT_EQ(platform_.Delete("Sub"), kAccessDenied);  // a directory is no file
  // "Sub" is met by the direct unlink, which fails with EISDIR; "SUB" is met only as a case
  // variant, through IsDirectory. Both ways must end in the same error.
  EXPECT_EQ(platform_.Delete("SUB"), kAccessDenied);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"13.HDR", "Sub"}));
}

TEST_F(PosixPlatformTest, CreateReplacingReplacesCaseVariantsWithTheNameAsGiven) {
  MakeFile("12.hdr", "old lower");
  MakeFile("12.Hdr", "old mixed");
  // Both old spellings are unlinked first, so the new file is made under the name as given rather
  // than under one already there.
  EXPECT_EQ(WriteWhole("12.HDR", "new"), kNoError);
  EXPECT_EQ(Listing(), std::vector<std::string>{"12.HDR"});
  EXPECT_EQ(Contents("12.HDR"), "new");

  EXPECT_EQ(WriteWhole("12.HDR", "shorter"), kNoError);  // truncated, not appended
  // From here the exact name exists and is taken over by TakeOverForWriting. Without its
  // truncation, "ab" over "shorter" would leave "aborter".
  EXPECT_EQ(WriteWhole("12.HDR", "ab"), kNoError);
  EXPECT_EQ(Contents("12.HDR"), "ab");

  MakeDirectory("13.hdr");  // a directory of that name is left alone
  EXPECT_EQ(WriteWhole("13.HDR", "x"), kNoError);
  EXPECT_EQ(Listing(), (std::vector<std::string>{"12.HDR", "13.HDR", "13.hdr"}));

  FileId file;
  EXPECT_EQ(platform_.CreateReplacing("nodir\\14.HDR", &file), kPathNotFound);
  // Here the directory has the very name asked for, so it cannot be passed over as a variant and
  // the open for writing fails.
  EXPECT_EQ(platform_.CreateReplacing("13.hdr", &file), kAccessDenied);
}

TEST_F(PosixPlatformTest, CreateReplacingNeverWritesThroughAnotherNameOfAFile) {
  MakeFile("HOST.DAT", "host data");
  // A symbolic link under the name is replaced by a file of its own.
  std::filesystem::create_symlink(root_ + "/HOST.DAT", root_ + "/1.HDR");
  // O_NOFOLLOW makes the open fail with ELOOP; the link itself is then unlinked and a new file
  // created in its place.
  EXPECT_EQ(WriteWhole("1.HDR", "header"), kNoError);
  EXPECT_FALSE(std::filesystem::is_symlink(root_ + "/1.HDR"));
  EXPECT_EQ(Contents("1.HDR"), "header");
  // A second hard link is refused before anything is cut short.
  std::filesystem::create_hard_link(root_ + "/HOST.DAT", root_ + "/2.HDR");
  // The file now has two names, so st_nlink is 2 and TakeOverForWriting refuses before it reaches
  // ftruncate.
  EXPECT_EQ(WriteWhole("2.HDR", "header"), kAccessDenied);
  // This covers both halves of the test: neither the symbolic nor the hard link may have let a
  // write through.
  EXPECT_EQ(Contents("HOST.DAT"), "host data");
}

// The area pass deletes and writes thousands of names in one directory: the
// directory must be read once, not once per name.
// Deleting every header and writing some anew reads the directory once,
// and looks at its time once per name: a create right after a delete shares
// the delete's look.
TEST_F(PosixPlatformTest, AreaPassReadsTheDirectoryOnce) {
  constexpr int kAreas = 3000;
  // Every third area, 1, 4, 7 up to 2998, starts with a lower-case file, so the deletes meet 1000
  // names that exist and 2000 that do not.
  for (int area = 1; area <= kAreas; area += 3) MakeFile(std::to_string(area) + ".hdr", "old");
  std::vector<std::string> expected;
  for (int area = 1; area <= kAreas; ++area) {
    const std::string name = std::to_string(area) + ".HDR";
    // The result is ignored because most of these names are missing and Delete then reports file
    // not found.
    platform_.Delete(name);
    if (area % 2 == 0) {
      ASSERT_EQ(WriteWhole(name, "new"), kNoError);
      expected.push_back(name);
    }
  }
  EXPECT_EQ(platform_.DirectoryReads(), 1);
  // 3000 deletes take one look each. The 1500 creates add none, because each is the very next
  // operation after a delete in the same directory; an operation put between the two would raise
  // this count.
  EXPECT_EQ(platform_.DirectoryLooks(), kAreas);
  // Sorted as strings to agree with Listing: "10.HDR" comes before "2.HDR".
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(Listing(), expected);
}

TEST_F(PosixPlatformTest, SeesFilesChangedBySomebodyElse) {
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 1 January 2000
  // With the directory's time set far back, the file made below is sure to change it, instead of
  // perhaps falling within the same clock tick.
  ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), old, 0), 0);
  std::string bytes;
  EXPECT_EQ(ReadWhole("NEW.DAT", &bytes), kFileNotFound);
  MakeFile("new.dat", "arrived");
  EXPECT_EQ(ReadWhole("NEW.DAT", &bytes), kNoError);
  EXPECT_EQ(bytes, "arrived");
  // The platform is not told of this removal, so whatever it remembers of new.dat must not turn
  // into a successful open.
  std::filesystem::remove(root_ + "/new.dat");
  EXPECT_EQ(ReadWhole("NEW.DAT", &bytes), kFileNotFound);
}

// A file-size limit stands in for a full disk: the process must get 61 back
// (not die of SIGXFSZ), and the file keeps what fitted. Runs in a child.
void WritePastTheFileSizeLimit() {
  const rlimit limit{1000, 1000};
  setrlimit(RLIMIT_FSIZE, &limit);
  PosixHost host;
  Platform platform(host);
  FileId file;
  platform.CreateReplacing("header.hdr", &file);
  const DosError buffered = platform.Write(file, std::string(1296, 'h'));
  const DosError closed = platform.Close(file);
  platform.CreateReplacing("large.hdr", &file);
  const DosError direct = platform.Write(file, std::string(10000, 'l'));
  platform.Close(file);
  std::fprintf(stderr, "write %d close %d size %lld direct %d", buffered.number(), closed.number(),
               static_cast<long long>(std::filesystem::file_size("header.hdr")), direct.number());
  std::exit(0);
}

TEST_F(PosixPlatformTest, DiskFullIsReportedAsError61) {
  EXPECT_EXIT(WritePastTheFileSizeLimit(), ::testing::ExitedWithCode(0),
              "write 0 close 61 size 1000 direct 61");
}

void WriteToAClosedPipe() {
  int ends[2];
  if (pipe(ends) != 0) std::exit(2);
  close(ends[0]);
  dup2(ends[1], STDOUT_FILENO);
  PosixHost host;
  Platform platform(host);
  platform.WriteStdout("nobody reads this\r\n");
  std::fprintf(stderr, "survived");
  std::exit(0);
}

TEST_F(PosixPlatformTest, ClosedStandardOutputDropsBytes) {
  EXPECT_EXIT(WriteToAClosedPipe(), ::testing::ExitedWithCode(0), "survived");
}

TEST_F(PosixPlatformTest, WritesStandardOutputByteForByte) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const int saved = dup(STDOUT_FILENO);
  dup2(ends[1], STDOUT_FILENO);
  // The length is given because the text holds a zero byte: a, 0, b, CR, LF, 0xFF and 0x80 make 7.
  const std::string bytes("a\0b\r\n\xff\x80", 7);
  platform_.WriteStdout(bytes);
  // Standard output is put back before anything is checked, or the test's own messages would go
  // into the pipe.
  dup2(saved, STDOUT_FILENO);
  close(saved);
  // Once the last writing end is closed, the read below returns 0 instead of hanging if nothing
  // was written.
  close(ends[1]);
  char buffer[64];
  const ssize_t got = read(ends[0], buffer, sizeof buffer);
  close(ends[0]);
  EXPECT_EQ(std::string(buffer, got > 0 ? got : 0), bytes);
}

TEST_F(PosixPlatformTest, SleepsUntilTheDeadline) {
  const uint64_t deadline = platform_.MonotonicMs() + 30;
  platform_.SleepUntil(deadline);
  EXPECT_GE(platform_.MonotonicMs(), deadline);
  platform_.SleepUntil(0);  // long past: returns at once
}

void SleepWithASignalPending() {
  PosixHost host;
  Platform platform(host);
  raise(SIGTERM);
  const uint64_t start = platform.MonotonicMs();
  platform.SleepUntil(start + 60000);
  std::fprintf(stderr, "pending %d short %d", platform.PendingSignal(),
               platform.MonotonicMs() - start < 5000);
  std::exit(0);
}

TEST_F(PosixPlatformTest, PendingSignalCutsASleepShort) {
  EXPECT_EXIT(SleepWithASignalPending(), ::testing::ExitedWithCode(0), "pending 15 short 1");
}

TEST_F(PosixPlatformTest, EnvironmentComesFromGetenv) {
  // Set after the fixture's platform was built, so the value must be read at the call and not
  // remembered from construction.
  setenv("KORVIDEN_TEST_VALUE", "node 7", 1);
  EXPECT_EQ(platform_.GetEnvironment("KORVIDEN_TEST_VALUE"), "node 7");
  unsetenv("KORVIDEN_TEST_VALUE");
  EXPECT_EQ(platform_.GetEnvironment("KORVIDEN_TEST_VALUE"), std::nullopt);
}

// Asking about the display opens nothing; the terminal's modes change only
// when keys are wanted, and come back whole.
TEST(PosixTerminal, QueriesLeaveTheModesAndKeysTakeThem) {
  const test_support::PtyRun run = test_support::RunInPseudoTerminal([] {
    setenv("TERM", "xterm", 1);
    unsetenv("NO_COLOR");
    const int tty = open("/dev/tty", O_RDWR | O_CLOEXEC);
    struct termios start, now;
    tcgetattr(tty, &start);
    PosixHost host;
    Platform platform(host);
    if (platform.IsMonochromeDisplay()) return 10;
    if (!platform.HasTerminal()) return 11;
    tcgetattr(tty, &now);
    if (!test_support::SameModes(start, now)) return 12;
    setenv("NO_COLOR", "1", 1);
    if (!platform.IsMonochromeDisplay()) return 13;
    platform.KeyWaiting();
    tcgetattr(tty, &now);
    if ((now.c_lflag & (ICANON | ECHO)) != 0) return 14;
    platform.RestoreTerminal();
    tcgetattr(tty, &now);
    return test_support::SameModes(start, now) ? 0 : 15;
  });
  ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
  EXPECT_EQ(WEXITSTATUS(run.status), 0);
}

TEST(PosixError, MapsErrnoToDosNumbers) {
  struct Case {
    int error;
    int opening;  // opening a file for reading
    int reading;
    int writing;  // creating, writing, deleting
  } const cases[] = {
      {ENOENT, 53, 53, 53}, {ENOTDIR, 76, 76, 76},      {EACCES, 75, 75, 75},
      {EPERM, 75, 75, 75},  {EROFS, 75, 75, 75},        {EISDIR, 75, 75, 75},
      {EAGAIN, 70, 70, 70}, {EWOULDBLOCK, 70, 70, 70},  {ETXTBSY, 70, 70, 70},
      {EBUSY, 70, 70, 70},  {ENOSPC, 53, 61, 61},       {EDQUOT, 53, 61, 61},
      {EFBIG, 53, 61, 61},  {EIO, 53, 57, 57},          {EMFILE, 53, 67, 67},
      {ENFILE, 53, 67, 67}, {ENAMETOOLONG, 53, 64, 64}, {EINVAL, 53, 64, 64},
      {ELOOP, 53, 64, 64},  {ENOMEM, 53, 53, 75},       {EOVERFLOW, 53, 53, 75},
      {0, 0, 0, 0},
  };
  // Opening folds many causes into 53, yet cause() must still hold the errno for the message. The
  // row of zeros matters as well: WriteAllToFile passes WriteAll's 0 through PosixError to report
  // success.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    EXPECT_EQ(PosixError(c.error, FileAction::kOpeningToRead).number(), c.opening);
    EXPECT_EQ(PosixError(c.error, FileAction::kReading).number(), c.reading);
    EXPECT_EQ(PosixError(c.error, FileAction::kWriting).number(), c.writing);
    EXPECT_EQ(PosixError(c.error, FileAction::kOpeningToRead).cause(), c.error);
    EXPECT_EQ(PosixError(c.error, FileAction::kWriting).cause(), c.error);
  }
  // A socket or a device file without its device is no plain file, refused
  // as one is, in the DOS number's words rather than the system's.
  EXPECT_EQ(PosixError(ENXIO, FileAction::kOpeningToRead).number(), 75);
  // With a cause of 0, DescribeError returns an empty text, so no system wording is added; the
  // writing case keeps its cause.
  EXPECT_EQ(PosixError(ENXIO, FileAction::kOpeningToRead).cause(), 0);
  EXPECT_EQ(PosixError(ENXIO, FileAction::kReading).number(), 53);
  EXPECT_EQ(PosixError(ENXIO, FileAction::kWriting).number(), 75);
  EXPECT_EQ(PosixError(ENXIO, FileAction::kWriting).cause(), ENXIO);
}

// With no file handle left, an open for reading is 53 and a create keeps 67.
TEST_F(PosixPlatformTest, NoFileHandleLeft) {
  MakeFile("top.dat", "top");
  // The sanitizers' type check needs a descriptor of its own the first time
  // it meets a call through the platform's core: one call comes first.
  FileId file;
  ASSERT_EQ(platform_.OpenRead("top.dat", &file), kNoError);
  ASSERT_EQ(platform_.Close(file), kNoError);
  rlimit saved;
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) held.push_back(fd);
  const DosError opening = platform_.OpenRead("top.dat", &file);
  const DosError creating = platform_.CreateReplacing("new.hdr", &file);
  for (int fd : held) close(fd);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(opening.number(), 53);
  EXPECT_EQ(opening.cause(), EMFILE);
  EXPECT_EQ(creating.number(), 67);
}

TEST(FreeMemory, IsTheSmallestRoomLeftAndCapped) {
  constexpr int64_t kMega = 1024 * 1024;
  // In each row the available memory comes first, then two limits, each followed by the amount in
  // use. With 100 less 60 and 50 less 20, the rooms are 40 and 30 and the smaller wins; a use of
  // 12 under a limit of 10 gives 0, not -2.
  struct Case {
    MemoryFigures figures;
    int64_t free;
  } const cases[] = {
      {{1000 * kMega, std::nullopt, 0, std::nullopt, 0}, 1000 * kMega},
      {{8192 * kMega, std::nullopt, 0, std::nullopt, 0}, kFreeMemoryCap},
      {{1000 * kMega, 100 * kMega, 60 * kMega, std::nullopt, 0}, 40 * kMega},
      {{1000 * kMega, std::nullopt, 0, 50 * kMega, 20 * kMega}, 30 * kMega},
      {{1000 * kMega, 100 * kMega, 60 * kMega, 50 * kMega, 20 * kMega}, 30 * kMega},
      {{1000 * kMega, std::nullopt, 0, 10 * kMega, 12 * kMega}, 0},
      {{-5, std::nullopt, 0, std::nullopt, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(FreeMemoryFrom(c.figures), c.free);
}

TEST(FreeMemory, ReadsProcFiles) {
  // The kB figure is multiplied by 1024, giving 2560000000, which no longer fits in 32 signed
  // bits; hence the LL.
  EXPECT_EQ(ParseMemAvailable("MemTotal:       16000000 kB\n"
                              "MemFree:         1000000 kB\n"
                              "MemAvailable:    2500000 kB\n"),
            2500000LL * 1024);
  // A missing line and an unreadable number both give nullopt, which is what sends MeasureMemory
  // to its count of free pages.
  EXPECT_EQ(ParseMemAvailable("MemTotal: 1 kB\nMemFree: 1 kB\n"), std::nullopt);
  EXPECT_EQ(ParseMemAvailable("MemAvailable: lots\n"), std::nullopt);
  // The size is the first field and the data pages the sixth; a line that ends before the sixth is
  // rejected below.
  const std::optional<StatmPages> pages = ParseStatm("5000 300 200 10 0 1200 0\n");
  ASSERT_TRUE(pages.has_value());
  EXPECT_EQ(pages->size, 5000);
  EXPECT_EQ(pages->data, 1200);
  EXPECT_EQ(ParseStatm("5000 300"), std::nullopt);
}

// Runs in a child: the room under a new address-space limit is the figure.
void MeasureUnderAnAddressSpaceLimit() {
  constexpr int64_t kRoom = 64 * 1024 * 1024;
  std::ifstream in("/proc/self/statm");
  std::stringstream statm;
  statm << in.rdbuf();
  const int64_t used = ParseStatm(statm.str()).value().size * sysconf(_SC_PAGESIZE);
  rlimit limit;
  getrlimit(RLIMIT_AS, &limit);
  limit.rlim_cur = static_cast<rlim_t>(used + kRoom);
  if (setrlimit(RLIMIT_AS, &limit) != 0) std::exit(2);
  const int64_t room = FreeMemoryFrom(PosixHost().MeasureMemory());
  std::fprintf(stderr, "in range %d", room > kRoom / 2 && room <= kRoom);
  std::exit(0);
}

TEST(FreeMemory, FollowsTheAddressSpaceLimit) {
  PosixHost host;
  Platform platform(host);
  const int64_t free = platform.FreeMemory();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, kFreeMemoryCap);
  EXPECT_EXIT(MeasureUnderAnAddressSpaceLimit(), ::testing::ExitedWithCode(0), "in range 1");
}

}  // namespace
}  // namespace korviden
