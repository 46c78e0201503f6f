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
// directory, and every other file of the tree by size and checksum. The
// platform, the runs and the checks are the harness's (fault_harness.h).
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
#include "fault_harness.h"
#include "header/header_writer.h"
#include "platform/ascii.h"
#include "platform/dos_path.h"
#include "platform/file_errors.h"
#include "platform/posix/posix_host.h"
#include "run/run_sequence.h"
#include "sample_bbs/bbs_builder.h"

namespace korviden {
namespace {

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
    const std::optional<Outcome> outcome = RunRefusingNewFiles(root);
    if (!outcome) GTEST_SKIP() << kCannotRefuse;
    EXPECT_EQ(*outcome, lockFileThere ? AccessError("1.HDR", 75)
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

// What stands under a header's temporary name (a FIFO, a second name of a
// host file) is never opened or written: it is removed, the header is made
// new in its place, and the file it named stays as it was.
TEST_F(FaultTest, TemporaryNameTakenByWhatIsNotTheRunsOwn) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "a FIFO" : "a hard link to MAKEWILD.DAT");
    const Bbs bbs = BaseBbs();
    const Files reference = ReferenceHeaders(bbs);
    const fs::path root = Install(bbs);
    const Files others = OtherFiles(root);
    if (fifo) {
      ASSERT_EQ(mkfifo((root / "2.HD$").c_str(), 0600), 0);
    } else {
      fs::create_hard_link(root / kMakeWild, root / "2.HD$");
    }
    FastPosixPlatform platform(root);
    EXPECT_EQ(RunIn(root, platform), Completed());
    EXPECT_EQ(HeaderFiles(root), reference);
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "2.HD$")));
    EXPECT_EQ(OtherFiles(root), others);
  }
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
  const std::optional<Outcome> outcome = RunRefusingNewFiles(root);
  if (!outcome) GTEST_SKIP() << kCannotRefuse;
  EXPECT_EQ(OtherFiles(root), others) << "a host file was written through the link";
  EXPECT_EQ(outcome->status, 1);
  EXPECT_EQ(outcome->out, kQuietText);
  EXPECT_EQ(outcome->err.rfind("korviden: error ", 0), 0u) << outcome->err;
  EXPECT_TRUE(outcome->err.ends_with(" on accessing 1.HDR\n")) << outcome->err;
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
