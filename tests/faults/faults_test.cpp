// Whole runs of the program inside the test process on a real directory tree
// with the real POSIX platform, against faults the operating system really
// produces: a current directory that takes no new file, a file-size limit
// reached while a header is written, host files that vanish or turn into a
// directory between the presence test and the real open, host files of the
// wrong kind, host files cut short or holding values beyond their fields,
// and configuration files of junk.
//
// Only the clock is simulated, so the ten-second pauses of the error exits
// cost nothing, and the terminal is taken to be absent, as under cron, so a
// run is the same whether or not the tests are started from a terminal.
// Every run is checked whole: exit status, standard output after the title
// line, standard error, the pause, the header files left in the current
// directory, and every other file of the tree by size and checksum.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/main_screen.h"
#include "header/header_writer.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file_errors.h"
#include "platform/posix/posix_host.h"
#include "run/run_sequence.h"
#include "sample_bbs/bbs_builder.h"

namespace korviden {
namespace {

namespace fs = std::filesystem;
using sample_bbs::Bbs;
using Files = std::map<std::string, std::string>;  // relative path -> contents

// Area 1 holds only a file that waits for the sysop's check, so its header
// is the short one (6 lines, 486 bytes); areas 2 and 3 get full headers
// (16 lines, 1296 bytes).
constexpr std::string_view kDescription = R"(
bbs-directory BBS
filedb-directory BBS\FILEDB
node 1
date-format MM/DD/YY
config fill =

area 1 General Utilities
area 2 Communications
area 3 Games & Entertainment

file area=1 name=MYSTERY.ZIP size=512000 date=1996-03-04 access=1996-03-04 downloads=0 tie=71000 desc="Uploaded without a description" marked
file area=2 name=TERMX22.ZIP size=311402 date=1994-08-30 access=1996-03-04 downloads=208 tie=44100 desc="TermX 2.2 terminal program: ZMODEM, ANSI music, dialing directory of 200"
file area=2 name=QWKRD15.ZIP size=176230 date=1995-10-02 access=1996-03-05 downloads=143 tie=39010 desc="Offline mail reader for QWK packets, threads replies, built-in editor"
file area=3 name=NEBULA3.ZIP size=402117 date=1995-03-14 access=1996-03-05 downloads=231 tie=50312 desc="Nebula Merchants 3: multi-node space trading door game with alliances"
file area=3 name=SOLIT96.ZIP size=96334 date=1996-02-11 access=1996-03-03 downloads=52 tie=64003 desc="Nine solitaire card games in VGA, with statistics and undo"
)";

constexpr std::string_view kTail = "PELLMORE -q";
constexpr std::string_view kQuietText = "Processing, please wait... ";
constexpr std::string_view kOldHeader = "an old header, left by an earlier run\r\n";
constexpr uint64_t kClockStart = 1000000;

const fs::path kMakeWild = "BBS/MAKEWILD.DAT";
const fs::path kFileArea = "BBS/FILEAREA.DAT";
const fs::path kAllFiles = "BBS/FILEDB/ALLFILES.DAT";
const fs::path kConfig = "PELLMORE.CFG";

// --- The platform under test ---------------------------------------------

/// The real POSIX binding with drive C: at `driveC`, a clock that moves
/// only while the program sleeps, no terminal, and a hook that runs just
/// before each host file is opened for reading.
class FastPosixHost : public PosixHost {
 public:
  /// Called with the upper-cased last component of the path and how many
  /// times that name has now been opened (1 for the first time).
  using OpenHook = std::function<void(const std::string& name, int nth)>;

  explicit FastPosixHost(const fs::path& driveC)
      : PosixHost([c = driveC.string()](char drive) -> std::optional<std::string> {
          if (drive == 'C') return c;
          return std::nullopt;
        }) {}

  void BeforeOpen(OpenHook hook) { hook_ = std::move(hook); }
  uint64_t PausedMs() const { return now_ - kClockStart; }

  uint64_t MonotonicMs() override { return now_; }
  void WaitAtMost(uint64_t ms) override { now_ += ms; }

  DosError OpenToRead(const std::string& path, SystemFile* file) override {
    if (hook_) {
      const size_t slash = path.find_last_of('/');
      const std::string last =
          AsciiUpper(slash == std::string::npos ? path : path.substr(slash + 1));
      hook_(last, ++opens_[last]);
    }
    return PosixHost::OpenToRead(path, file);
  }

  bool IsMonochromeDisplay() override { return false; }
  void OpenDevice() override {}
  bool CanPaint() override { return false; }
  bool KeyWaiting() override { return false; }
  std::optional<Key> TakeKey() override { return std::nullopt; }
  void FlushKeyboard() override {}
  void Present(const ScreenImage&) override {}
  void RestoreDevice() override {}

 private:
  uint64_t now_ = kClockStart;
  OpenHook hook_;
  std::map<std::string, int> opens_;
};

/// The core on that binding.
class FastPosixPlatform : public FastPosixHost, public Platform {
 public:
  explicit FastPosixPlatform(const fs::path& driveC)
      : FastPosixHost(driveC), Platform(static_cast<HostCalls&>(*this)) {}
};

// --- Files -----------------------------------------------------------------

std::string ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

void PatchByte(const fs::path& path, size_t offset, uint8_t value) {
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(static_cast<char>(value));
  ASSERT_TRUE(file.good()) << path;
}

void InstallBbs(const fs::path& root, const Bbs& bbs) {
  using namespace sample_bbs;
  WriteBytes(sample_bbs::HostPath(root, bbs.bbsDirectory + "MAKEWILD.DAT"), EncodeMakeWild(bbs));
  WriteBytes(sample_bbs::HostPath(root, bbs.bbsDirectory + "FILEAREA.DAT"), EncodeFileArea(bbs));
  WriteBytes(sample_bbs::HostPath(root, bbs.fileDbDirectory + "ALLFILES.DAT"), EncodeAllFiles(bbs));
  WriteBytes(root / kConfig, EncodeConfig(ConfigLines(bbs)));
}

bool IsHeaderName(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || name.substr(dot) != ".HDR") return false;
  return name.find_first_not_of("0123456789") == dot;
}

/// The header files in `root` (the current directory of a run).
Files HeaderFiles(const fs::path& root) {
  Files headers;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    if (entry.symlink_status().type() == fs::file_type::regular && IsHeaderName(name)) {
      headers[name] = ReadBytes(entry.path());
    }
  }
  return headers;
}

/// A file's size and a checksum of its bytes, short enough to read in a
/// failure message.
std::string Fingerprint(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  for (char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  std::ostringstream text;
  text << bytes.size() << " bytes, checksum " << std::hex << hash;
  return text.str();
}

/// Every other regular file of the tree with its fingerprint, so that a file
/// written or changed anywhere but in a header shows. The lock file a run
/// leaves beside the headers, empty, is no change.
Files OtherFiles(const fs::path& root) {
  Files files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.symlink_status().type() != fs::file_type::regular) continue;
    const fs::path relative = entry.path().lexically_relative(root);
    if (relative.parent_path().empty() && IsHeaderName(relative.string())) continue;
    if (relative == "KORVIDEN.LCK" && entry.file_size() == 0) continue;
    files[relative.string()] = Fingerprint(ReadBytes(entry.path()));
  }
  return files;
}

// --- Runs ------------------------------------------------------------------

/// Standard output or error sent to a file while it lives.
class CapturedStream {
 public:
  explicit CapturedStream(int fd) : fd_(fd) {
    std::fflush(nullptr);
    FILE* file = std::tmpfile();
    capture_ = dup(fileno(file));
    std::fclose(file);
    saved_ = dup(fd_);
    dup2(capture_, fd_);
  }
  ~CapturedStream() { Release(); }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::string Release() {
    if (saved_ < 0) return {};
    dup2(saved_, fd_);
    close(saved_);
    saved_ = -1;
    std::string bytes;
    char buffer[4096];
    off_t offset = 0;
    for (ssize_t n; (n = pread(capture_, buffer, sizeof buffer, offset)) > 0; offset += n) {
      bytes.append(buffer, static_cast<size_t>(n));
    }
    close(capture_);
    return bytes;
  }

 private:
  int fd_;
  int capture_ = -1;
  int saved_ = -1;
};

/// What a run shows: its status, standard output after the title line,
/// standard error with each line cut before its path under the test's root
/// (what failed, not where or why: the texts are the run tests' business),
/// and how long it paused.
struct Outcome {
  int status = 0;
  std::string out;
  std::string err;
  uint64_t pausedMs = 0;
  friend bool operator==(const Outcome&, const Outcome&) = default;
};

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{status " << o.status << ", out " << testing::PrintToString(o.out) << ", err "
      << testing::PrintToString(o.err) << ", paused " << o.pausedMs << " ms}";
}

std::string TitleLine() {
  return std::string(kProgramTitle) + ", " + std::string(kMakerNotice) + "\r\n";
}

std::string WithoutPaths(const std::string& err, const fs::path& root) {
  std::string kept;
  std::istringstream lines(err);
  const std::string where = ": " + root.string();
  for (std::string line; std::getline(lines, line);) {
    kept += line.substr(0, line.find(where)) + "\n";
  }
  return kept;
}

/// Runs the program with `root` as drive C: and as the current directory.
/// `limitWrites` runs it under that file-size limit.
Outcome RunIn(const fs::path& root, FastPosixPlatform& platform,
              std::optional<rlim_t> limitWrites = std::nullopt) {
  const fs::path before = fs::current_path();
  fs::current_path(root);
  CapturedStream out(STDOUT_FILENO);
  CapturedStream err(STDERR_FILENO);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  if (limitWrites) {
    rlimit limit = saved;
    limit.rlim_cur = *limitWrites;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  const int status = RunProgram(platform, kTail);
  setrlimit(RLIMIT_FSIZE, &saved);
  Outcome outcome{status, out.Release(), WithoutPaths(err.Release(), root), platform.PausedMs()};
  fs::current_path(before);
  const std::string title = TitleLine();
  if (outcome.out.compare(0, title.size(), title) == 0) {
    outcome.out.erase(0, title.size());
  } else {
    outcome.out.insert(0, "(no title line) ");
  }
  return outcome;
}

/// A completed run, with the warnings it gave (without their paths).
Outcome Completed(std::string warnings = "") {
  return Outcome{0, std::string(kQuietText), std::move(warnings), 0};
}

// The error exits: nobody can read a pause without a terminal, so none is
// made.

/// The access error; `afterQuietText` when the exit comes after
/// "Processing, please wait... " was written.
Outcome AccessError(std::string_view file, int number, bool afterQuietText = true) {
  const std::string line =
      "korviden: error " + std::to_string(number) + " on accessing " + std::string(file) + "\n";
  return Outcome{1, afterQuietText ? std::string(kQuietText) : "", line, 0};
}

Outcome NotLocated(std::string_view file, bool afterQuietText) {
  return Outcome{1,
                 (afterQuietText ? std::string(kQuietText) : "") + "\r\nERROR! - " +
                     std::string(file) + " could not be located!\r\n",
                 "korviden: " + std::string(file) + " could not be located\n", 0};
}

/// `what` tells how reading the configuration file failed: "cannot open
/// configuration file PELLMORE.CFG", say.
Outcome ConfigurationError(std::string_view what) {
  return Outcome{1, "\r\nCOMMAND LINE: PELLMORE -Q\r\n>> Error reading Configuration File <<\r\n",
                 "korviden: " + std::string(what) + "\n", 0};
}

constexpr std::string_view kConfigTooShort = "configuration file PELLMORE.CFG is too short";

Bbs BaseBbs() {
  Bbs bbs;
  std::string problem;
  EXPECT_TRUE(sample_bbs::ParseDescription(kDescription, &bbs, &problem)) << problem;
  return bbs;
}

// Makes `dir` refuse new entries: permissions for an ordinary user, the
// immutable attribute for root (whom permissions do not stop). False when
// neither works here.
bool RefuseNewFiles(const fs::path& dir) {
  if (geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  } else {
#ifdef FS_IOC_SETFLAGS
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
      flags |= FS_IMMUTABLE_FL;
      set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    if (!set) return false;
#else
    return false;
#endif
  }
  const fs::path probe = dir / "probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return true;
  close(fd);
  unlink(probe.c_str());
  return false;
}

void AcceptNewFiles(const fs::path& dir) {
#ifdef FS_IOC_SETFLAGS
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) close(fd);
#endif
  std::error_code ignored;
  fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add, ignored);
}

// Each test works in fresh directories under one temporary root, removed at
// the end, also when a test stopped while one of them refused new files.
class FaultTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "korviden-faults-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    base_ = pattern;
  }
  void TearDown() override {
    for (int n = 1; n <= directories_; ++n) AcceptNewFiles(base_ / std::to_string(n));
    std::error_code ignored;
    fs::remove_all(base_, ignored);
  }

  fs::path NewDirectory() {
    const fs::path dir = base_ / std::to_string(++directories_);
    fs::create_directories(dir);
    return dir;
  }

  /// A directory holding `bbs`, ready for a run.
  fs::path Install(const Bbs& bbs) {
    const fs::path root = NewDirectory();
    InstallBbs(root, bbs);
    return root;
  }

  /// The headers a sound run on `bbs` writes.
  Files ReferenceHeaders(const Bbs& bbs) {
    const fs::path root = Install(bbs);
    FastPosixPlatform platform(root);
    const Outcome outcome = RunIn(root, platform);
    EXPECT_EQ(outcome.status, 0) << "the reference run itself failed: " << outcome.err;
    return HeaderFiles(root);
  }

  fs::path base_;
  int directories_ = 0;
};

// The harness itself: a sound BBS completes, with the short header for area
// 1 and full ones for areas 2 and 3, and changes no other file.
TEST_F(FaultTest, SoundBbsCompletes) {
  const fs::path root = Install(BaseBbs());
  const Files others = OtherFiles(root);
  FastPosixPlatform platform(root);
  EXPECT_EQ(RunIn(root, platform), Completed());
  const Files headers = HeaderFiles(root);
  ASSERT_EQ(headers.size(), 3u);
  EXPECT_EQ(headers.at("1.HDR").size(), 486u);
  EXPECT_EQ(headers.at("2.HDR").size(), 1296u);
  EXPECT_EQ(headers.at("3.HDR").size(), 1296u);
  EXPECT_NE(headers.at("2.HDR").find("COMMUNICATIONS"), std::string::npos);
  EXPECT_EQ(OtherFiles(root), others);
}

// --- Header files that cannot be written ---------------------------------

// A directory that takes no new file: the lock file cannot be made, access
// refused (75) on it, before the scan; with the lock file there from an
// earlier run, the first header cannot be created, access refused on 1.HDR.
// Nothing at all is written.
TEST_F(FaultTest, CurrentDirectoryThatTakesNoNewFile) {
  for (const bool lockFileThere : {false, true}) {
    SCOPED_TRACE(lockFileThere ? "the lock file there" : "no lock file");
    const fs::path root = Install(BaseBbs());
    if (lockFileThere) WriteBytes(root / "KORVIDEN.LCK", "");
    const Files others = OtherFiles(root);
    if (!RefuseNewFiles(root)) {
      AcceptNewFiles(root);
      GTEST_SKIP() << "neither permissions nor the immutable attribute keep files out of " << root
                   << " here";
    }
    FastPosixPlatform platform(root);
    const Outcome outcome = RunIn(root, platform);
    AcceptNewFiles(root);
    EXPECT_EQ(outcome, lockFileThere ? AccessError("1.HDR", 75)
                                     : AccessError("KORVIDEN.LCK", 75, /*afterQuietText=*/false));
    EXPECT_EQ(HeaderFiles(root), Files{});
    EXPECT_EQ(OtherFiles(root), others);
  }
}

// A file-size limit of 1000 bytes lets the short 1.HDR through and stops
// the new 2.HDR after 1000 of its 1296 bytes: disk full (61) on 2.HDR. The
// first header stays, the old 2.HDR stays as it was (the part written is
// removed with its temporary file), and the old header of area 3, never
// reached, is untouched.
TEST_F(FaultTest, FileSizeLimitReachedWhileHeaderIsWritten) {
  const Bbs bbs = BaseBbs();
  const Files reference = ReferenceHeaders(bbs);
  const fs::path root = Install(bbs);
  WriteBytes(root / "2.HDR", kOldHeader);
  WriteBytes(root / "3.HDR", kOldHeader);
  const Files others = OtherFiles(root);
  FastPosixPlatform platform(root);
  EXPECT_EQ(RunIn(root, platform, 1000), AccessError("2.HDR", 61));
  const Files expected = {{"1.HDR", reference.at("1.HDR")},
                          {"2.HDR", std::string(kOldHeader)},
                          {"3.HDR", std::string(kOldHeader)}};
  EXPECT_EQ(HeaderFiles(root), expected);
  EXPECT_EQ(OtherFiles(root), others);
}

// A directory under a header's name is no file to write: access refused
// (75) on 2.HDR, after 1.HDR was written whole.
TEST_F(FaultTest, DirectoryUnderHeaderName) {
  const Bbs bbs = BaseBbs();
  const Files reference = ReferenceHeaders(bbs);
  const fs::path root = Install(bbs);
  fs::create_directory(root / "2.HDR");
  const Files others = OtherFiles(root);
  FastPosixPlatform platform(root);
  EXPECT_EQ(RunIn(root, platform), AccessError("2.HDR", 75));
  EXPECT_EQ(HeaderFiles(root), (Files{{"1.HDR", reference.at("1.HDR")}}));
  EXPECT_TRUE(fs::is_directory(root / "2.HDR"));
  EXPECT_EQ(OtherFiles(root), others);
}

// A link under a header's name, pointing at a host file, goes with the old
// header; the new header is a file of its own.
TEST_F(FaultTest, LinkUnderHeaderNameIsReplaced) {
  const Bbs bbs = BaseBbs();
  const Files reference = ReferenceHeaders(bbs);
  const fs::path root = Install(bbs);
  fs::create_symlink(kMakeWild, root / "1.HDR");
  const Files others = OtherFiles(root);
  FastPosixPlatform platform(root);
  EXPECT_EQ(RunIn(root, platform), Completed());
  EXPECT_FALSE(fs::is_symlink(root / "1.HDR"));
  EXPECT_EQ(HeaderFiles(root), reference);
  EXPECT_EQ(OtherFiles(root), others);
}

// --- Headers found as they would be written ----------------------------------

struct Stamp {
  ino_t inode = 0;
  timespec mtime{}, ctime{};
  bool operator==(const Stamp& o) const {
    return inode == o.inode && mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
           ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
  }
};

Stamp StampOf(const fs::path& path) {
  struct stat status {};
  EXPECT_EQ(lstat(path.c_str(), &status), 0) << path;
  return Stamp{status.st_ino, status.st_mtim, status.st_ctim};
}

// A second run finds every header as it would write it: each file stays as
// it is (the same inode, its times untouched), and a leftover of a header
// in the making beside one of them goes.
TEST_F(FaultTest, HeadersFoundAsTheyWouldBeWrittenAreKept) {
  const fs::path root = Install(BaseBbs());
  {
    FastPosixPlatform first(root);  // gone before the second run, with its lock
    ASSERT_EQ(RunIn(root, first), Completed());
  }
  const Files headers = HeaderFiles(root);
  ASSERT_EQ(headers.size(), 3u);
  std::map<std::string, Stamp> stamps;
  for (const auto& [name, bytes] : headers) stamps[name] = StampOf(root / name);
  WriteBytes(root / "2.HD$", "left by a run killed outright");
  usleep(20000);  // so that a file written again would show a later time
  FastPosixPlatform second(root);
  EXPECT_EQ(RunIn(root, second), Completed());
  EXPECT_EQ(HeaderFiles(root), headers);
  for (const auto& [name, stamp] : stamps) EXPECT_TRUE(StampOf(root / name) == stamp) << name;
  EXPECT_FALSE(fs::exists(root / "2.HD$"));
}

// Any old file that is not the header as it would be written, byte for byte
// under exactly its name, gets the whole write: a new file of that name,
// regular, holding the header, with no other spelling of the name left. A
// link goes even when what it points to holds the header's bytes, and that
// file stays as it is.
TEST_F(FaultTest, OldHeaderNotTheSameIsWrittenWhole) {
  const Bbs bbs = BaseBbs();
  const Files reference = ReferenceHeaders(bbs);
  const std::string header = reference.at("2.HDR");
  std::string changed = header;
  changed[500] ^= 1;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> plant;
    const char* planted = "2.HDR";  // the old file the new header must not be
  } const cases[] = {
      {"one byte changed", [&](const fs::path& r) { WriteBytes(r / "2.HDR", changed); }},
      {"shorter", [&](const fs::path& r) { WriteBytes(r / "2.HDR", header.substr(0, 1295)); }},
      {"longer", [&](const fs::path& r) { WriteBytes(r / "2.HDR", header + "\r\n"); }},
      {"empty", [&](const fs::path& r) { WriteBytes(r / "2.HDR", ""); }},
      {"another spelling beside it",
       [&](const fs::path& r) {
         WriteBytes(r / "2.HDR", header);
         WriteBytes(r / "2.hdr", header);
       }},
      {"only another spelling", [&](const fs::path& r) { WriteBytes(r / "2.Hdr", header); },
       "2.Hdr"},
      {"a link to the same bytes",
       [&](const fs::path& r) {
         WriteBytes(r / "copy.txt", header);
         fs::create_symlink("copy.txt", r / "2.HDR");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path root = Install(bbs);
    c.plant(root);
    Files others = OtherFiles(root);
    others.erase("2.hdr");
    others.erase("2.Hdr");
    const Stamp before = StampOf(root / c.planted);
    FastPosixPlatform platform(root);
    EXPECT_EQ(RunIn(root, platform), Completed());
    EXPECT_EQ(HeaderFiles(root), reference);
    EXPECT_FALSE(fs::is_symlink(root / "2.HDR"));
    EXPECT_NE(StampOf(root / "2.HDR").inode, before.inode);
    EXPECT_FALSE(fs::exists(root / "2.hdr") || fs::exists(root / "2.Hdr"));
    EXPECT_EQ(OtherFiles(root), others);
  }
}

// The same link in a directory where it cannot be deleted: writing the
// header through it would overwrite MAKEWILD.DAT. The host file must stay
// as it is, and the header fails with an access error.
TEST_F(FaultTest, LinkUnderHeaderNameThatCannotBeDeleted) {
  const fs::path root = Install(BaseBbs());
  fs::create_symlink(kMakeWild, root / "1.HDR");
  WriteBytes(root / "KORVIDEN.LCK", "");  // from an earlier run
  const Files others = OtherFiles(root);
  if (!RefuseNewFiles(root)) {
    AcceptNewFiles(root);
    GTEST_SKIP() << "neither permissions nor the immutable attribute keep files out of " << root
                 << " here";
  }
  FastPosixPlatform platform(root);
  const Outcome outcome = RunIn(root, platform);
  AcceptNewFiles(root);
  EXPECT_EQ(OtherFiles(root), others) << "a host file was written through the link";
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, kQuietText);
  EXPECT_EQ(outcome.err.rfind("korviden: error ", 0), 0u) << outcome.err;
  EXPECT_TRUE(outcome.err.ends_with(" on accessing 1.HDR\n")) << outcome.err;
}

// --- Host files that change under the program ------------------------------

enum class Change { kRemove, kMakeDirectory };

struct RaceCase {
  const char* label;
  fs::path file;
  int nthOpen;  ///< the change comes just before this open of the file
  Change change;
  Outcome expected;
};

void PrintTo(const RaceCase& c, std::ostream* os) {
  *os << c.label;
}

class RaceTest : public FaultTest, public testing::WithParamInterface<RaceCase> {};

// A host file removed, or replaced by a directory, between the open that
// proves it is there and the open that reads it. Each ending comes before
// the area pass, so the old header stays.
TEST_P(RaceTest, HostFileChangesBetweenPresenceTestAndOpen) {
  const RaceCase& c = GetParam();
  const fs::path root = Install(BaseBbs());
  WriteBytes(root / "1.HDR", kOldHeader);
  Files others = OtherFiles(root);
  others.erase(c.file.string());
  FastPosixPlatform platform(root);
  const std::string target = AsciiUpper(c.file.filename().string());
  bool changed = false;
  platform.BeforeOpen([&](const std::string& name, int nth) {
    if (name != target || nth != c.nthOpen) return;
    fs::remove(root / c.file);
    if (c.change == Change::kMakeDirectory) fs::create_directory(root / c.file);
    changed = true;
  });
  EXPECT_EQ(RunIn(root, platform), c.expected);
  EXPECT_TRUE(changed) << "the file was never opened a " << c.nthOpen << ". time";
  EXPECT_EQ(HeaderFiles(root), (Files{{"1.HDR", std::string(kOldHeader)}}));
  EXPECT_EQ(OtherFiles(root), others);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, RaceTest,
    testing::Values(RaceCase{"MakeWildRemoved", kMakeWild, 2, Change::kRemove,
                             AccessError("MAKEWILD.DAT", 53, false)},
                    RaceCase{"MakeWildBecomesDirectory", kMakeWild, 2, Change::kMakeDirectory,
                             AccessError("MAKEWILD.DAT", 75, false)},
                    RaceCase{"FileAreaRemovedBeforeAreaPass", kFileArea, 2, Change::kRemove,
                             NotLocated("FILEAREA.DAT", true)},
                    RaceCase{"FileAreaBecomesDirectoryBeforeAreaPass", kFileArea, 2,
                             Change::kMakeDirectory, NotLocated("FILEAREA.DAT", true)},
                    RaceCase{"AllFilesRemovedBeforePresenceTest", kAllFiles, 1, Change::kRemove,
                             AccessError("ALLFILES.DAT", 53)},
                    RaceCase{"AllFilesRemoved", kAllFiles, 2, Change::kRemove,
                             AccessError("ALLFILES.DAT", 53)},
                    RaceCase{"AllFilesBecomesDirectory", kAllFiles, 2, Change::kMakeDirectory,
                             AccessError("ALLFILES.DAT", 75)}),
    [](const testing::TestParamInfo<RaceCase>& info) { return std::string(info.param.label); });

// --- Host files of the wrong kind ----------------------------------------

enum class Kind { kDirectory, kFifo, kSymlinkLoop, kDevice, kSocket };

struct KindCase {
  const char* label;
  fs::path file;
  Kind kind;
  Outcome expected;
};

void PrintTo(const KindCase& c, std::ostream* os) {
  *os << c.label;
}

class WrongKindTest : public FaultTest, public testing::WithParamInterface<KindCase> {};

// Something other than a file under the name of the configuration file
// (error 4) or of a host file: the presence test of MAKEWILD.DAT and
// FILEAREA.DAT fails (not located); ALLFILES.DAT has no such exit and gives
// the access error. A FIFO never hangs the run, a device that never ends
// (/dev/zero) is never read.
TEST_P(WrongKindTest, HostFileIsNoFile) {
  const KindCase& c = GetParam();
  const fs::path root = Install(BaseBbs());
  WriteBytes(root / "1.HDR", kOldHeader);
  const fs::path path = root / c.file;
  fs::remove(path);
  int socketFd = -1;
  switch (c.kind) {
    case Kind::kDirectory:
      fs::create_directory(path);
      break;
    case Kind::kFifo:
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
      break;
    case Kind::kSymlinkLoop:
      fs::create_symlink(path.filename(), path);
      break;
    case Kind::kDevice:  // one that never ends
      fs::create_symlink("/dev/zero", path);
      break;
    case Kind::kSocket: {
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      ASSERT_LT(path.string().size(), sizeof address.sun_path);
      path.string().copy(address.sun_path, path.string().size());
      socketFd = socket(AF_UNIX, SOCK_STREAM, 0);
      ASSERT_GE(socketFd, 0);
      ASSERT_EQ(bind(socketFd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
      break;
    }
  }
  const Files others = OtherFiles(root);
  FastPosixPlatform platform(root);
  EXPECT_EQ(RunIn(root, platform), c.expected);
  EXPECT_EQ(HeaderFiles(root), (Files{{"1.HDR", std::string(kOldHeader)}}));
  EXPECT_EQ(OtherFiles(root), others);
  if (socketFd >= 0) close(socketFd);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, WrongKindTest,
    testing::Values(
        KindCase{"MakeWildDirectory", kMakeWild, Kind::kDirectory,
                 NotLocated("MAKEWILD.DAT", false)},
        KindCase{"MakeWildFifo", kMakeWild, Kind::kFifo, NotLocated("MAKEWILD.DAT", false)},
        KindCase{"ConfigurationDirectory", kConfig, Kind::kDirectory,
                 ConfigurationError("cannot open configuration file PELLMORE.CFG")},
        KindCase{"ConfigurationFifo", kConfig, Kind::kFifo,
                 ConfigurationError("cannot open configuration file PELLMORE.CFG")},
        KindCase{"ConfigurationDevice", kConfig, Kind::kDevice,
                 ConfigurationError("cannot open configuration file PELLMORE.CFG")},
        KindCase{"ConfigurationSocket", kConfig, Kind::kSocket,
                 ConfigurationError("cannot open configuration file PELLMORE.CFG")},
        KindCase{"MakeWildDevice", kMakeWild, Kind::kDevice, NotLocated("MAKEWILD.DAT", false)},
        KindCase{"FileAreaSocket", kFileArea, Kind::kSocket, NotLocated("FILEAREA.DAT", false)},
        KindCase{"AllFilesDevice", kAllFiles, Kind::kDevice, AccessError("ALLFILES.DAT", 75)},
        KindCase{"AllFilesSocket", kAllFiles, Kind::kSocket, AccessError("ALLFILES.DAT", 75)},
        KindCase{"FileAreaDirectory", kFileArea, Kind::kDirectory,
                 NotLocated("FILEAREA.DAT", false)},
        KindCase{"AllFilesDirectory", kAllFiles, Kind::kDirectory, AccessError("ALLFILES.DAT", 75)},
        KindCase{"AllFilesFifo", kAllFiles, Kind::kFifo, AccessError("ALLFILES.DAT", 75)},
        KindCase{"AllFilesSymlinkLoop", kAllFiles, Kind::kSymlinkLoop,
                 AccessError("ALLFILES.DAT", 53)}),
    [](const testing::TestParamInfo<KindCase>& info) { return std::string(info.param.label); });

// --- Host files cut short ----------------------------------------------------

// MAKEWILD.DAT shorter than its last field (offset 1155): access error 62,
// before anything is written or deleted. At full length and beyond it works.
TEST_F(FaultTest, MakeWildCutShort) {
  const Bbs bbs = BaseBbs();
  const Files reference = ReferenceHeaders(bbs);
  for (size_t size : {0, 130, 131, 198, 1103, 1104, 1105, 1106, 1115, 1116, 1155, 1156, 4096}) {
    SCOPED_TRACE("MAKEWILD.DAT of " + std::to_string(size) + " bytes");
    const fs::path root = Install(bbs);
    fs::resize_file(root / kMakeWild, size);
    WriteBytes(root / "1.HDR", kOldHeader);
    const Files others = OtherFiles(root);
    FastPosixPlatform platform(root);
    const Outcome outcome = RunIn(root, platform);
    if (size < 1156) {
      EXPECT_EQ(outcome, AccessError("MAKEWILD.DAT", 62, false));
      EXPECT_EQ(HeaderFiles(root), (Files{{"1.HDR", std::string(kOldHeader)}}));
    } else {
      EXPECT_EQ(outcome, Completed());
      EXPECT_EQ(HeaderFiles(root), reference);
    }
    EXPECT_EQ(OtherFiles(root), others);
  }
}

// FILEAREA.DAT cut inside a record: the name is what is there of it (the
// length byte vouches only for characters present), an area past the end
// gets an empty name, and every header is still written.
TEST_F(FaultTest, FileAreaCutShort) {
  struct Cut {
    size_t size;
    std::vector<std::string> names;
  };
  const std::vector<Cut> cuts = {
      {0, {"", "", ""}},
      {5, {"Gene", "", ""}},
      {31, {"General Utilities", "", ""}},
      {119, {"General Utilities", "", ""}},
      {120, {"General Utilities", "", ""}},
      {129, {"General Utilities", "Communica", ""}},
      {238, {"General Utilities", "Communications", ""}},
      {300, {"General Utilities", "Communications", "Games & Entertainment"}},
      {357, {"General Utilities", "Communications", "Games & Entertainment"}},
  };
  for (const Cut& cut : cuts) {
    SCOPED_TRACE("FILEAREA.DAT of " + std::to_string(cut.size) + " bytes");
    Bbs bbs = BaseBbs();
    bbs.areaCount = 3;
    const fs::path root = Install(bbs);
    fs::resize_file(root / kFileArea, cut.size);
    const Files others = OtherFiles(root);
    bbs.areaNames = cut.names;
    const Files reference = ReferenceHeaders(bbs);
    ASSERT_EQ(reference.size(), 3u);
    FastPosixPlatform platform(root);
    // Three whole records are 357 bytes.
    const std::string warning =
        cut.size < 357 ? "korviden: warning: FILEAREA.DAT holds fewer records than the 3 areas of "
                         "MAKEWILD.DAT\n"
                       : "";
    EXPECT_EQ(RunIn(root, platform), Completed(warning));
    EXPECT_EQ(HeaderFiles(root), reference);
    EXPECT_EQ(OtherFiles(root), others);
  }
}

// ALLFILES.DAT cut anywhere: a header too short for the record count
// promises nothing, a record cut short is no record, and the scan ends at
// the real end of the file. Old headers go in every case.
TEST_F(FaultTest, AllFilesCutShort) {
  struct Cut {
    size_t size;
    size_t wholeRecords;
  };
  const std::vector<Cut> cuts = {{0, 0},   {8, 0},   {11, 0},  {12, 0},   {315, 0},
                                 {316, 0}, {631, 0}, {632, 1}, {1100, 2}, {1895, 4}};
  for (const Cut& cut : cuts) {
    SCOPED_TRACE("ALLFILES.DAT of " + std::to_string(cut.size) + " bytes");
    Bbs bbs = BaseBbs();
    const fs::path root = Install(bbs);
    fs::resize_file(root / kAllFiles, cut.size);
    WriteBytes(root / "1.HDR", kOldHeader);
    WriteBytes(root / "3.HDR", kOldHeader);
    const Files others = OtherFiles(root);
    bbs.files.resize(cut.wholeRecords);
    const Files reference = ReferenceHeaders(bbs);
    FastPosixPlatform platform(root);
    // From 12 bytes on the header promises its five records.
    // Below that it holds no record.
    const std::string warning =
        cut.size >= 12 ? "korviden: warning: ALLFILES.DAT promises 5 records but holds " +
                             std::to_string(cut.wholeRecords) + "\n"
                       : "korviden: warning: ALLFILES.DAT holds no file record\n";
    EXPECT_EQ(RunIn(root, platform), Completed(warning));
    EXPECT_EQ(HeaderFiles(root), reference);
    EXPECT_EQ(OtherFiles(root), others);
  }
}

// --- Values beyond their fields ----------------------------------------------

struct ValueCase {
  const char* label;
  std::function<void(Bbs&)> change;            ///< what the BBS holds (nothing: the base)
  std::function<void(const fs::path&)> patch;  ///< bytes put over its files
  std::function<void(Bbs&)> sameAs;            ///< the sound BBS whose headers it must give
  std::string warnings = "";                   ///< on standard error, without their paths
};

void PrintTo(const ValueCase& c, std::ostream* os) {
  *os << c.label;
}

class ValueTest : public FaultTest, public testing::WithParamInterface<ValueCase> {};

// Host files whose values lie outside what their fields can hold give the
// same headers as a sound BBS that holds what the program may take of them.
TEST_P(ValueTest, GivesHeadersOfSoundBbs) {
  const ValueCase& c = GetParam();
  Bbs bbs = BaseBbs();
  if (c.change) c.change(bbs);
  const fs::path root = Install(bbs);
  if (c.patch) c.patch(root);
  WriteBytes(root / "1.HDR", kOldHeader);
  const Files others = OtherFiles(root);
  if (c.sameAs) c.sameAs(bbs);
  const Files reference = ReferenceHeaders(bbs);
  FastPosixPlatform platform(root);
  EXPECT_EQ(RunIn(root, platform), Completed(c.warnings));
  EXPECT_EQ(HeaderFiles(root), reference);
  EXPECT_EQ(OtherFiles(root), others);
}

std::string Repeated(std::string_view text, int times) {
  std::string repeated;
  for (int i = 0; i < times; ++i) repeated += text;
  return repeated;
}

sample_bbs::File StrayFile(int16_t area) {
  sample_bbs::File file;
  file.name = "STRAY.ZIP";
  file.size = 999999;
  file.area = area;
  file.date = sample_bbs::DayNumber(1999, 1, 1);
  file.downloads = 30000;
  file.description = "Belongs to no area of this BBS";
  return file;
}

// A 67-character file database directory, the whole field.
const std::string kLongDirectory = "C:\\BBS\\" + std::string(59, 'D') + "\\";
// A 30-character area name, the whole field.
const std::string kLongAreaName = "Communications and Terminals!!";
const std::string kLongDescription(75, 'x');

INSTANTIATE_TEST_SUITE_P(
    Faults, ValueTest,
    testing::Values(
        ValueCase{"AreaNumbersOutOfRange",
                  [](Bbs& bbs) {
                    for (int16_t area : {-1, -32768, 4, 32767}) {
                      bbs.files.insert(bbs.files.begin() + 1, StrayFile(area));
                    }
                  },
                  nullptr,
                  [](Bbs& bbs) { bbs.files.erase(bbs.files.begin() + 1, bbs.files.begin() + 5); },
                  "korviden: warning: 4 records of ALLFILES.DAT belong to no area\n"},
        ValueCase{"HugeRecordCount", [](Bbs& bbs) { bbs.recordCount = 0x7FFFFFFF; }, nullptr,
                  [](Bbs& bbs) { bbs.recordCount.reset(); },
                  "korviden: warning: ALLFILES.DAT promises 2147483647 records but holds 5\n"},
        ValueCase{"NegativeRecordCount", [](Bbs& bbs) { bbs.recordCount = -1; }, nullptr,
                  [](Bbs& bbs) { bbs.files.clear(), bbs.recordCount.reset(); },
                  "korviden: warning: ALLFILES.DAT holds no file record\n"},
        ValueCase{"SmallestRecordCount", [](Bbs& bbs) { bbs.recordCount = INT32_MIN; }, nullptr,
                  [](Bbs& bbs) { bbs.files.clear(), bbs.recordCount.reset(); },
                  "korviden: warning: ALLFILES.DAT holds no file record\n"},
        ValueCase{"RecordCountBelowRecordsPresent", [](Bbs& bbs) { bbs.recordCount = 2; }, nullptr,
                  [](Bbs& bbs) {
                    bbs.files.resize(2);
                    bbs.recordCount.reset();
                  }},
        ValueCase{"FileNameLength255",
                  [](Bbs& bbs) {
                    bbs.files[1].name = "TERMXPLS.ZIP";
                    bbs.files[1].nameLength = 255;
                  },
                  nullptr, [](Bbs& bbs) { bbs.files[1].nameLength.reset(); }},
        ValueCase{"DescriptionLength255",
                  [](Bbs& bbs) {
                    bbs.files[1].description = kLongDescription;
                    bbs.files[1].descriptionLength = 255;
                  },
                  nullptr, [](Bbs& bbs) { bbs.files[1].descriptionLength.reset(); }},
        ValueCase{"AreaNameLength255", [](Bbs& bbs) { bbs.areaNames[1] = kLongAreaName; },
                  [](const fs::path& root) { PatchByte(root / kFileArea, 119, 255); }, nullptr},
        ValueCase{"DirectoryLength200", [](Bbs& bbs) { bbs.fileDbDirectory = kLongDirectory; },
                  [](const fs::path& root) { PatchByte(root / kMakeWild, 130, 200); }, nullptr},
        ValueCase{"DateFormatLength255", nullptr,
                  [](const fs::path& root) { PatchByte(root / kMakeWild, 1115, 255); },
                  [](Bbs& bbs) { bbs.dateFormat.resize(40, '\0'); },
                  // NUL bytes are shown as ^@, so that no control byte reaches a terminal.
                  "korviden: warning: unknown date layout \"MM/DD/YY" + Repeated("^@", 32) +
                      "\" in MAKEWILD.DAT\n"}),
    [](const testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.label); });

// A directory length byte of 200 over a short directory text takes the zero
// bytes of the field into the name: an open for reading that fails (53),
// and a message that shows the name as it was read, its 53 zero bytes as ^@.
TEST_F(FaultTest, DirectoryLengthBeyondItsText) {
  const fs::path root = Install(BaseBbs());
  PatchByte(root / kMakeWild, 130, 200);
  WriteBytes(root / "1.HDR", kOldHeader);
  const Files others = OtherFiles(root);
  FastPosixPlatform platform(root);
  Outcome expected = AccessError("ALLFILES.DAT", 53);
  expected.err.pop_back();
  expected.err += ": C:\\BBS\\FILEDB\\" + Repeated("^@", 53) + "ALLFILES.DAT: file not found\n";
  EXPECT_EQ(RunIn(root, platform), expected);
  EXPECT_EQ(HeaderFiles(root), (Files{{"1.HDR", std::string(kOldHeader)}}));
  EXPECT_EQ(OtherFiles(root), others);
}

// --- Configuration files -----------------------------------------------------

/// `size` bytes of a fixed pseudo-random sequence, with a line feed every
/// `lineLength` bytes (0: none) and no other line end or end-of-file mark.
std::string Junk(size_t size, size_t lineLength) {
  std::mt19937 random(20240601);
  std::string bytes;
  while (bytes.size() < size) {
    char c = static_cast<char>(random() & 0xFF);
    if (c == '\r' || c == '\n' || c == 26) continue;
    if (lineLength != 0 && bytes.size() % lineLength == lineLength - 1) c = '\n';
    bytes += c;
  }
  return bytes;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view end) {
  std::string text;
  for (const std::string& line : lines) text += line + std::string(end);
  return text;
}

// Configuration files that cannot be read as 22 lines end the run with
// error 4 before any host file is read; LF-only lines are lines as well;
// 22 lines of junk are taken as they stand and name no BBS.
TEST_F(FaultTest, ConfigurationFiles) {
  Bbs bbs = BaseBbs();
  bbs.config.replacementList = "9";  // line 22 not empty, so that its end can go
  const Files reference = ReferenceHeaders(bbs);
  std::vector<std::string> lines = sample_bbs::ConfigLines(bbs);
  ASSERT_EQ(lines.size(), 22u);
  const std::vector<std::string> first21(lines.begin(), lines.begin() + 21);
  struct Case {
    const char* label;
    std::string text;
    Outcome expected;
    bool written;               ///< the reference headers are written
    bool warnsOfLines = false;  ///< warnings about lines of the file come first
  };
  const std::vector<Case> cases = {
      {"binary junk without line ends", Junk(4000, 0), ConfigurationError(kConfigTooShort), false},
      {"binary junk of 21 lines", Junk(21 * 40, 40), ConfigurationError(kConfigTooShort), false},
      {"21 lines", JoinLines(first21, "\r\n"), ConfigurationError(kConfigTooShort), false},
      {"21 lines and an end-of-file mark", JoinLines(first21, "\r\n") + "\x1a" + lines[21],
       ConfigurationError(kConfigTooShort), false},
      {"binary junk of many lines", Junk(8000, 40), NotLocated("MAKEWILD.DAT", false), false, true},
      {"LF-only lines", JoinLines(lines, "\n"), Completed(), true},
      {"no line end after line 22",
       JoinLines(lines, "\r\n").substr(0, JoinLines(lines, "\r\n").size() - 2), Completed(), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const fs::path root = Install(bbs);
    WriteBytes(root / kConfig, c.text);
    WriteBytes(root / "1.HDR", kOldHeader);
    const Files others = OtherFiles(root);
    FastPosixPlatform platform(root);
    Outcome outcome = RunIn(root, platform);
    if (c.warnsOfLines) {
      // Junk is neither Y nor N, names no selection keyword, lists no area.
      const std::string_view warning = "korviden: warning: ";
      EXPECT_EQ(outcome.err.rfind(warning, 0), 0u) << outcome.err;
      while (outcome.err.rfind(warning, 0) == 0) outcome.err.erase(0, outcome.err.find('\n') + 1);
    }
    EXPECT_EQ(outcome, c.expected);
    const Files kept = {{"1.HDR", std::string(kOldHeader)}};
    EXPECT_EQ(HeaderFiles(root), c.written ? reference : kept);
    EXPECT_EQ(OtherFiles(root), others);
  }
}

}  // namespace
}  // namespace korviden
