// The harness of the fault tests (faults_test.cpp): the real POSIX
// platform with a clock that moves only while the program sleeps and no
// terminal, a sample BBS on real files, whole runs of the program inside
// the test process with their standard output and error captured, what a
// run is expected to show, and fresh directories for each test.
#pragma once

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "platform/ascii.h"
#include "platform/platform.h"
#include "platform/posix/posix_host.h"
#include "sample_bbs/bbs_builder.h"
#include "temporary_directory.h"

namespace korviden {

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

  SpellingOutcome OpenToRead(const std::string& path, SystemFile* file) override {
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

std::string ReadBytes(const fs::path& path);

void WriteBytes(const fs::path& path, std::string_view bytes);

void PatchByte(const fs::path& path, size_t offset, uint8_t value);

void InstallBbs(const fs::path& root, const Bbs& bbs);

bool IsHeaderName(const std::string& name);

/// The header files in `root` (the current directory of a run).
Files HeaderFiles(const fs::path& root);

/// A file's size and a checksum of its bytes, short enough to read in a
/// failure message.
std::string Fingerprint(std::string_view bytes);

/// Every other regular file of the tree with its fingerprint, so that a file
/// written or changed anywhere but in a header shows. The lock file a run
/// leaves beside the headers, empty, is no change.
Files OtherFiles(const fs::path& root);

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

void PrintTo(const Outcome& o, std::ostream* os);

std::string TitleLine();

std::string WithoutPaths(const std::string& err, const fs::path& root);

/// Runs the program with `root` as drive C: and as the current directory.
/// `limitWrites` runs it under that file-size limit.
Outcome RunIn(const fs::path& root, FastPosixPlatform& platform,
              std::optional<rlim_t> limitWrites = std::nullopt);

/// A completed run, with the warnings it gave (without their paths).
Outcome Completed(std::string warnings = "");

// The error exits: nobody can read a pause without a terminal, so none is
// made.

/// The access error; `afterQuietText` when the exit comes after
/// "Processing, please wait... " was written.
Outcome AccessError(std::string_view file, int number, bool afterQuietText = true);

Outcome NotLocated(std::string_view file, bool afterQuietText);

/// `what` tells how reading the configuration file failed: "cannot open
/// configuration file PELLMORE.CFG", say.
Outcome ConfigurationError(std::string_view what);

constexpr std::string_view kConfigTooShort = "configuration file PELLMORE.CFG is too short";

Bbs BaseBbs();

void AcceptNewFiles(const fs::path& dir);

/// A quiet run in `root` while `root` refuses new entries (permissions for
/// an ordinary user, the immutable attribute for root, whom permissions do
/// not stop), which it accepts again afterwards. Nothing when neither keeps
/// new entries out here: the caller skips its test with kCannotRefuse.
std::optional<Outcome> RunRefusingNewFiles(const fs::path& root);

constexpr std::string_view kCannotRefuse =
    "neither permissions nor the immutable attribute keep new files out here";

// Each test works in fresh directories under one temporary root, removed at
// the end, also when a test stopped while one of them refused new files.
class FaultTest : public testing::Test {
 protected:
  void TearDown() override {
    for (int n = 1; n <= directories_; ++n) AcceptNewFiles(base_.path() / std::to_string(n));
  }

  fs::path NewDirectory() {
    const fs::path dir = base_.path() / std::to_string(++directories_);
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

  test_support::TemporaryDirectory base_{"faults"};
  int directories_ = 0;
};

}  // namespace korviden
