// What every platform answers alike: the real one of the system the tests
// run on (POSIX natively, Win32 under wine) and the in-memory one that the
// other tests run the program on. One table of DOS names, cases, empty
// extensions, "..", error numbers and device names; where the in-memory
// platform cannot know what a system knows, its answer is written beside.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "fake_platform.h"
#include "platform/ascii.h"
#include "platform/memory.h"
#include "platform/platform.h"
#include "temporary_directory.h"
#include "whole_files.h"
#ifdef _WIN32
#include "platform/win32/win32_host.h"
using SystemHostUnderTest = korviden::Win32Host;
#else
#include "platform/posix/posix_host.h"
using SystemHostUnderTest = korviden::PosixHost;
#endif

namespace korviden {
namespace {

namespace fs = std::filesystem;

// A platform on a host of its own, as another process has it.
struct Process {
  std::unique_ptr<HostCalls> host;
  std::unique_ptr<Platform> platform;
};

// A platform with drive D: to put files on, and drive M: mapped to a
// directory that is not there where the platform can know of one.
class Subject {
 public:
  virtual ~Subject() = default;
  virtual Platform& platform() = 0;
  /// Puts a file on drive D: under the spelling given ("/" separates).
  virtual void MakeFile(const std::string& name, const std::string& bytes) = 0;
  virtual void MakeDirectory(const std::string& name) = 0;
  /// The names of the files in D:'s top directory, as spelled there.
  virtual std::vector<std::string> Listing() = 0;
  /// The bytes of the file of exactly this spelling on D:.
  virtual std::string Contents(const std::string& name) = 0;
  /// The system path of `name` on D:, as a sysop would give it.
  virtual std::string PathOf(const std::string& name) = 0;
  /// Takes every write permission from the file (in memory: nothing).
  virtual void MakeReadOnly(const std::string&) {}
  /// Another process's platform on the same files; none in memory.
  virtual std::unique_ptr<Process> Another() { return nullptr; }
};

class OnTheSystem : public Subject {
 public:
  OnTheSystem() {
    host_ = MakeHost();
    platform_ = std::make_unique<Platform>(*host_);
  }
  std::unique_ptr<Process> Another() override {
    auto other = std::make_unique<Process>();
    other->host = MakeHost();
    other->platform = std::make_unique<Platform>(*other->host);
    return other;
  }
  void MakeReadOnly(const std::string& name) override {
    fs::permissions(root_ / name,
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  }
  // The files are closed before the directory goes: Windows cannot remove
  // an open file.
  ~OnTheSystem() override {
    platform_.reset();
    host_.reset();
  }

  Platform& platform() override { return *platform_; }
  void MakeFile(const std::string& name, const std::string& bytes) override {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  void MakeDirectory(const std::string& name) override { fs::create_directories(root_ / name); }
  std::vector<std::string> Listing() override {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      if (entry.is_regular_file()) names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string PathOf(const std::string& name) override { return (root_ / name).string(); }
  std::string Contents(const std::string& name) override {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }

 private:
  std::unique_ptr<HostCalls> MakeHost() {
    return std::make_unique<SystemHostUnderTest>(
        [root = root_.string()](char drive) -> std::optional<std::string> {
          if (drive == 'D') return root;
          if (drive == 'M') return (fs::path(root) / "gone").string();
          return std::nullopt;
        });
  }

  test_support::TemporaryDirectory temporary_{"contract"};
  fs::path root_ = temporary_.path();
  std::unique_ptr<HostCalls> host_;
  std::unique_ptr<Platform> platform_;
};

class InMemory : public Subject {
 public:
  InMemory() { platform_.AddDirectory("D:"); }
  Platform& platform() override { return platform_; }
  FakePlatform& fake() { return platform_; }
  void MakeFile(const std::string& name, const std::string& bytes) override {
    platform_.AddFile("D:\\" + name, bytes);
  }
  void MakeDirectory(const std::string& name) override { platform_.AddDirectory("D:\\" + name); }
  std::vector<std::string> Listing() override {
    std::vector<std::string> names;
    for (const std::string& name : platform_.FileNames()) {
      const size_t start = name.find_first_of("\\/") + 1;
      if (name.find_first_of("\\/", start) == std::string::npos)
        names.push_back(name.substr(start));
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string Contents(const std::string& name) override {
    return platform_.FileBytes("D:\\" + name);
  }
  std::string PathOf(const std::string& name) override { return "D:\\" + name; }

 private:
  FakePlatform platform_;
};

struct Kind {
  const char* name;
  bool inMemory;
};
void PrintTo(const Kind& kind, std::ostream* out) {
  *out << kind.name;
}

constexpr bool kOnPosix =
#ifdef _WIN32
    false;
#else
    true;
#endif

// An answer of every platform, or of most with the others written beside.
template <typename T>
struct PerPlatform {
  T everywhere;
  std::optional<T> onPosix = std::nullopt;
  std::optional<T> inMemory = std::nullopt;
};

class PlatformContract : public ::testing::TestWithParam<Kind> {
 protected:
  void SetUp() override {
    if (GetParam().inMemory) {
      subject_ = std::make_unique<InMemory>();
    } else {
      subject_ = std::make_unique<OnTheSystem>();
    }
  }
  Platform& platform() { return subject_->platform(); }

  DosError ReadWhole(std::string_view name, std::string* bytes) {
    return test_support::ReadWhole(platform(), name, bytes);
  }
  DosError WriteWhole(std::string_view name, std::string_view bytes) {
    return test_support::WriteWhole(platform(), name, bytes);
  }
  // What a row expects of the platform under test.
  template <typename T>
  T Answer(const PerPlatform<T>& answer) {
    if (GetParam().inMemory) return answer.inMemory.value_or(answer.everywhere);
    return kOnPosix ? answer.onPosix.value_or(answer.everywhere) : answer.everywhere;
  }

  std::unique_ptr<Subject> subject_;
};

TEST_P(PlatformContract, OpensDosNames) {
  subject_->MakeFile("top.dat", "top");
  subject_->MakeDirectory("Sub/Deep");
  subject_->MakeFile("Sub/File.Txt", "sub-file");
  subject_->MakeFile("Sub/Deep/Note.txt", "deep");
  subject_->MakeDirectory("plain");
  subject_->MakeFile("notadir", "x");
  subject_->MakeFile("mylist", "bare");
  subject_->MakeFile("both", "bare");
  subject_->MakeDirectory("DotDir");
  subject_->MakeFile("DotDir/In.Txt", "in");
  // A name with an empty extension, kept as given: only the platform makes
  // one on every system.
  ASSERT_EQ(WriteWhole("D:\\Both.", "dotted"), kNoError);
  const std::string tooLong(300, 'N');
  struct Case {
    std::string name;
    DosError error;
    std::string bytes;
  } const cases[] = {
      // Case, separators, "." and "..", a drive with and without its root.
      {"D:\\top.dat", kNoError, "top"},
      {"D:\\TOP.DAT", kNoError, "top"},
      {"d:/Top.Dat", kNoError, "top"},
      {"D:\\SUB\\FILE.TXT", kNoError, "sub-file"},
      {"D:sub/deep\\NOTE.TXT", kNoError, "deep"},
      {"D:/Sub//File.Txt", kNoError, "sub-file"},
      {"D:\\sub\\deep\\..\\file.txt", kNoError, "sub-file"},
      {"D:\\sub\\.\\\\file.txt", kNoError, "sub-file"},
      {"D:\\..\\..\\TOP.DAT", kNoError, "top"},  // nothing above a drive's root
      // The four numbers an open for reading knows.
      {"D:\\missing.dat", kFileNotFound, ""},
      {"D:\\sub\\missing.txt", kFileNotFound, ""},
      {"D:\\nodir\\top.dat", kPathNotFound, ""},
      {"D:\\notadir\\x", kPathNotFound, ""},
      {"Q:\\top.dat", kPathNotFound, ""},  // a drive mapped to nothing
      {"M:\\top.dat", kPathNotFound, ""},  // a drive whose directory is missing
      {"D:\\plain", kAccessDenied, ""},
      {"D:\\sub\\", kAccessDenied, ""},
      {"D:\\", kAccessDenied, ""},
      {"D:\\" + tooLong, kFileNotFound, ""},
      {std::string("D:\\top\0.dat", 11), kFileNotFound, ""},
      {"D:\\top.dat:stream", kFileNotFound, ""},
      // An empty extension: the exact name first (in any case), then the
      // name without the dot; for directories too.
      {"D:\\MYLIST.", kNoError, "bare"},
      {"D:\\BOTH.", kNoError, "dotted"},
      {"D:\\dotdir.\\in.txt", kNoError, "in"},
      {"D:\\SUB.\\DEEP.\\NOTE.TXT", kNoError, "deep"},
      {"D:\\mylist..", kFileNotFound, ""},
      {"D:\\missing.", kFileNotFound, ""},
      {"D:\\nodir.\\top.dat", kPathNotFound, ""},
      // Device names are file names like any other.
      {"D:\\CON", kFileNotFound, ""},
      {"D:\\NUL.CFG", kFileNotFound, ""},
      {"D:\\nul\\x.dat", kPathNotFound, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes;
    EXPECT_EQ(ReadWhole(c.name, &bytes).number(), c.error.number());
    EXPECT_EQ(bytes, c.bytes);
  }
  // The usual path form, which std::filesystem goes by, cannot remove it on
  // Windows.
  EXPECT_EQ(platform().Delete("D:\\Both."), kNoError);
}

TEST_P(PlatformContract, CreatesAndDeletesFilesByDosName) {
  subject_->MakeFile("12.hdr", "old header, longer than the new one");
  subject_->MakeDirectory("5.HDR");
  subject_->MakeDirectory("Sub");
  struct Case {
    const char* what;
    std::function<DosError()> operation;
    PerPlatform<DosError> error;
  } const cases[] = {
      // One file per name whatever the case, under the name as given.
      {"replace 12.HDR", [&] { return WriteWhole("D:\\12.HDR", "new"); }, {kNoError}},
      {"create sub\\x.hdr", [&] { return WriteWhole("D:\\sub\\x.hdr", "x"); }, {kNoError}},
      {"create no directory", [&] { return WriteWhole("D:\\nodir\\1.HDR", "x"); }, {kPathNotFound}},
      {"create unmapped", [&] { return WriteWhole("Q:\\1.HDR", "x"); }, {kPathNotFound}},
      {"create a directory's name", [&] { return WriteWhole("D:\\5.HDR", "x"); }, {kAccessDenied}},
      {"delete a directory", [&] { return platform().Delete("D:\\5.HDR"); }, {kAccessDenied}},
      // POSIX names differ by case, and so do those in memory: a directory
      // of the name in another case is another entry, and stays beside the
      // file.
      {"create a directory's name in another case",
       [&] { return WriteWhole("D:\\5.hdr", "x"); },
       {kAccessDenied, kNoError, kNoError}},
      {"delete it",
       [&] { return platform().Delete("D:\\5.hdr"); },
       {kAccessDenied, kNoError, kNoError}},
      {"create NUL in the name",
       [&] { return WriteWhole(std::string("D:\\1\0.HDR", 9), "x"); },
       {kBadFileName}},
      {"delete SUB\\X.HDR", [&] { return platform().Delete("D:\\SUB\\X.HDR"); }, {kNoError}},
      {"delete it again", [&] { return platform().Delete("D:\\sub\\x.hdr"); }, {kFileNotFound}},
      {"delete no directory",
       [&] { return platform().Delete("D:\\nodir\\1.HDR"); },
       {kPathNotFound}},
      // Device names are file names like any other.
      {"create CON", [&] { return WriteWhole("D:\\CON", "con"); }, {kNoError}},
      {"create AUX.CFG", [&] { return WriteWhole("D:\\AUX.CFG", "aux"); }, {kNoError}},
      {"delete CON", [&] { return platform().Delete("D:\\con"); }, {kNoError}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.operation().number(), Answer(c.error).number());
  }
  std::string bytes;
  EXPECT_EQ(ReadWhole("D:\\aux.cfg", &bytes), kNoError);
  EXPECT_EQ(bytes, "aux");
  // A device name means the device to the usual path form, which
  // std::filesystem goes by on Windows: only the platform sees the file.
  EXPECT_EQ(platform().Delete("D:\\AUX.CFG"), kNoError);
  EXPECT_EQ(subject_->Listing(), std::vector<std::string>{"12.HDR"});
  EXPECT_EQ(subject_->Contents("12.HDR"), "new");
}

TEST_P(PlatformContract, ReadsAtPositionsUpToTheEnd) {
  subject_->MakeFile("ten.dat", "0123456789");
  FileId file;
  ASSERT_EQ(platform().OpenRead("D:\\TEN.DAT", &file), kNoError);
  char buffer[16];
  size_t got = 99;
  struct Case {
    uint64_t offset;
    size_t length;
    std::string bytes;
  } const cases[] = {
      {0, 10, "0123456789"}, {5, 16, "56789"},        {9, 1, "9"}, {10, 4, ""},
      {1ull << 62, 4, ""},   {UINT64_MAX - 1, 4, ""}, {3, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(platform().ReadAt(file, c.offset, buffer, c.length, &got), kNoError);
    EXPECT_EQ(std::string(buffer, got), c.bytes);
  }
  EXPECT_EQ(platform().Write(file, "x"), kAccessDenied);  // opened for reading
  EXPECT_EQ(platform().Close(file), kNoError);
  EXPECT_EQ(platform().ReadAt(file, 0, buffer, 1, &got), kAccessDenied);
  EXPECT_EQ(platform().Close(file), kNoError);  // closed already: ignored
}

TEST_P(PlatformContract, WritesReachTheFileWholeAndInOrder) {
  FileId file, other;
  ASSERT_EQ(platform().CreateReplacing("D:\\big.hdr", &file), kNoError);
  ASSERT_EQ(platform().CreateReplacing("D:\\small.hdr", &other), kNoError);
  EXPECT_NE(file, other);
  std::string expected;
  // Small pieces, one larger than the buffer, and lines that keep CR LF.
  for (size_t size : {size_t{10}, size_t{5000}, size_t{3}, size_t{4090}, size_t{20000}}) {
    const std::string piece(size, static_cast<char>('a' + expected.size() % 26));
    ASSERT_EQ(platform().Write(file, piece), kNoError);
    expected += piece;
  }
  ASSERT_EQ(platform().Write(file, "\r\n\n"), kNoError);
  expected += "\r\n\n";
  char byte;
  size_t got;
  EXPECT_EQ(platform().ReadAt(file, 0, &byte, 1, &got), kAccessDenied);  // opened for writing
  ASSERT_EQ(platform().Close(file), kNoError);
  EXPECT_EQ(platform().Write(file, "late"), kAccessDenied);
  // What is still open is closed with what was written kept.
  ASSERT_EQ(platform().Write(other, "kept"), kNoError);
  platform().CloseAllFiles();
  EXPECT_EQ(platform().Write(other, "more"), kAccessDenied);
  EXPECT_EQ(subject_->Contents("big.hdr"), expected);
  EXPECT_EQ(subject_->Contents("small.hdr"), "kept");
}

// A file made whole or not at all: under its temporary name until it is put
// in place, where it replaces the old file of the name (in any case) at
// once; every ending before that takes it away, open or closed.
TEST_P(PlatformContract, TemporaryFilesArePutInPlaceOrRemoved) {
  subject_->MakeFile("12.hdr", "old header");
  subject_->MakeFile("13.HDR", "old 13");
  subject_->MakeDirectory("5.HDR");
  auto made = [&](const char* name, const char* bytes, bool close) {
    FileId file = 0;
    EXPECT_EQ(platform().CreateTemporary(name, &file), kNoError) << name;
    EXPECT_EQ(platform().Write(file, bytes), kNoError) << name;
    if (close) {
      EXPECT_EQ(platform().Close(file), kNoError) << name;
    }
  };
  made("D:\\12.HD$", "new", true);
  EXPECT_EQ(subject_->Contents("12.hdr"), "old header");  // not yet in place
  made("D:\\16.HD$", "for a directory", true);
  made("D:\\17.HD$", "deleted", true);
  struct Case {
    const char* what;
    std::function<DosError()> operation;
    DosError error;
  } const cases[] = {
      {"put over a case variant", [&] { return platform().PutInPlace("D:\\12.HD$", "D:\\12.HDR"); },
       kNoError},
      {"put again", [&] { return platform().PutInPlace("D:\\12.HD$", "D:\\12.HDR"); },
       kFileNotFound},
      {"put onto a directory", [&] { return platform().PutInPlace("D:\\16.HD$", "D:\\5.HDR"); },
       kAccessDenied},
      {"put into no directory",
       [&] { return platform().PutInPlace("D:\\16.HD$", "D:\\nodir\\16.HDR"); }, kPathNotFound},
      {"delete a temporary file", [&] { return platform().Delete("D:\\17.HD$"); }, kNoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.operation().number(), c.error.number());
  }
  made("D:\\13.HD$", "never put in place", false);
  made("D:\\14.HD$", "never put in place", true);
  platform().CloseAllFiles();
  // Windows may keep the spelling of the file replaced (wine does), where
  // case does not matter.
  std::vector<std::string> listing = subject_->Listing();
  if (!kOnPosix && !GetParam().inMemory) {
    for (std::string& name : listing) name = AsciiUpper(name);
  }
  EXPECT_EQ(listing, (std::vector<std::string>{"12.HDR", "13.HDR"}));
  EXPECT_EQ(subject_->Contents("12.HDR"), "new");
  EXPECT_EQ(subject_->Contents("13.HDR"), "old 13");
}

// Only a file of exactly the name, with no other spelling beside it, that
// holds exactly the bytes asked about, holds them; nothing is changed.
TEST_P(PlatformContract, HoldsExactlyOnlyTheSameBytesUnderTheSameName) {
  const std::string large(5000, 'x');  // beyond what is read on the stack
  subject_->MakeFile("1.HDR", "header");
  subject_->MakeFile("2.HDR", large);
  // Two spellings of a name are two files only on POSIX; the in-memory
  // set-up takes the second for the first.
  const bool twoSpellings = kOnPosix && !GetParam().inMemory;
  subject_->MakeFile("3.HDR", "header");
  if (twoSpellings) subject_->MakeFile("3.hdr", "header");
  subject_->MakeFile("4.hdr", "header");
  subject_->MakeDirectory("5.HDR");
  struct Case {
    const char* name;
    std::string bytes;
    bool holds;
  } const cases[] = {
      {"D:\\1.HDR", "header", true},
      {"D:\\1.HDR", "headeR", false},
      {"D:\\1.HDR", "heade", false},
      {"D:\\1.HDR", "header\r\n", false},
      {"D:\\1.HDR", "", false},
      {"D:\\2.HDR", large, true},
      {"D:\\2.HDR", large + "x", false},
      {"D:\\3.HDR", "header", !twoSpellings},  // another spelling beside it
      {"D:\\4.HDR", "header", false},          // only another spelling
      {"D:\\5.HDR", "", false},
      {"D:\\6.HDR", "", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform().HoldsExactly(c.name, c.bytes), c.holds)
        << c.name << " " << c.bytes.substr(0, 10);
  }
  if (twoSpellings) {
    EXPECT_EQ(subject_->Listing(),
              (std::vector<std::string>{"1.HDR", "2.HDR", "3.HDR", "3.hdr", "4.hdr"}));
  }
}

// A temporary file is always a new one: a leftover of its name, read-only
// too, is removed first and never written into; a directory of its name is
// an error, and stays.
TEST_P(PlatformContract, TemporaryFilesAreAlwaysNew) {
  subject_->MakeFile("2.HD$", "left over, longer than the new file");
  subject_->MakeFile("3.hd$", "left over");
  subject_->MakeDirectory("4.HD$");
  subject_->MakeReadOnly("3.hd$");
  for (const char* name : {"D:\\2.HD$", "D:\\3.HD$"}) {
    FileId file = 0;
    ASSERT_EQ(platform().CreateTemporary(name, &file), kNoError) << name;
    EXPECT_EQ(platform().Write(file, "new"), kNoError);
    EXPECT_EQ(platform().Close(file), kNoError);
  }
  FileId file = 0;
  EXPECT_EQ(platform().CreateTemporary("D:\\4.HD$", &file), kAccessDenied);
  EXPECT_EQ(subject_->Contents("2.HD$"), "new");
  EXPECT_EQ(subject_->Contents("3.HD$"), "new");
  platform().CloseAllFiles();
  EXPECT_EQ(subject_->Listing(), std::vector<std::string>{});
}

// A lock is held against every other process until its holder ends; taking
// it again is no error. The in-memory platform has no other process: it is
// told that one holds the lock.
TEST_P(PlatformContract, ALockIsHeldAgainstOthersUntilItsHolderEnds) {
  subject_->MakeDirectory("DIR.LCK");
  EXPECT_EQ(platform().LockExclusively("D:\\DIR.LCK"), kAccessDenied);
  std::unique_ptr<Process> other = subject_->Another();
  if (other) {
    ASSERT_EQ(other->platform->LockExclusively("D:\\KORVIDEN.LCK"), kNoError);
    EXPECT_EQ(platform().LockExclusively("D:\\KORVIDEN.LCK"), kSharingViolation);
    other.reset();
  } else {
    auto& fake = static_cast<InMemory&>(*subject_).fake();
    fake.HoldLockElsewhere("D:\\HELD.LCK");
    EXPECT_EQ(platform().LockExclusively("D:\\HELD.LCK"), kSharingViolation);
  }
  EXPECT_EQ(platform().LockExclusively("D:\\KORVIDEN.LCK"), kNoError);
  EXPECT_EQ(platform().LockExclusively("D:\\KORVIDEN.LCK"), kNoError);
  platform().CloseAllFiles();  // the lock outlasts the files
  if ((other = subject_->Another())) {
    EXPECT_EQ(other->platform->LockExclusively("D:\\KORVIDEN.LCK"), kSharingViolation);
  }
  EXPECT_EQ(subject_->Listing(), std::vector<std::string>{"KORVIDEN.LCK"});
  EXPECT_EQ(subject_->Contents("KORVIDEN.LCK"), "");
}

// Where a name lies, for messages. A drive mapped to a directory that is
// not there is known only to the real platforms; in memory it is a drive
// that holds nothing, which reads as unmapped.
// Outputs named by a system path: where they would go, made under a
// temporary name and put in place in one rename, or removed with the
// other temporary files when the run ends otherwise.
TEST_P(PlatformContract, OutputsNamedBySystemPaths) {
  subject_->MakeFile("old.json", "old");
  subject_->MakeDirectory("dir");
  OutputPlace place, fresh;
  EXPECT_EQ(platform().InspectOutputPath(subject_->PathOf("nowhere/x.json"), &place),
            kPathNotFound);
  EXPECT_EQ(platform().InspectOutputPath(subject_->PathOf("dir"), &place), kAccessDenied);
  ASSERT_EQ(platform().InspectOutputPath(subject_->PathOf("old.json"), &place), kNoError);
  EXPECT_TRUE(place.exists && place.plainFile);
  EXPECT_EQ(place.name, "old.json");
  ASSERT_EQ(platform().InspectOutputPath(subject_->PathOf("new.json"), &fresh), kNoError);
  EXPECT_FALSE(fresh.exists);
  EXPECT_EQ(fresh.directory, place.directory);
  EXPECT_FALSE(fresh.inCurrentDirectory);

  FileId file = 0;
  ASSERT_EQ(platform().CreateTemporaryAt(place.path + ".tmp", &file), kNoError);
  ASSERT_EQ(platform().Write(file, "new"), kNoError);
  ASSERT_EQ(platform().Close(file), kNoError);
  EXPECT_EQ(subject_->Contents("old.json"), "old");
  ASSERT_EQ(platform().PutInPlaceAt(place.path + ".tmp", place.path), kNoError);
  EXPECT_EQ(subject_->Contents("old.json"), "new");
  ASSERT_EQ(platform().CreateTemporaryAt(fresh.path + ".tmp", &file), kNoError);
  platform().CloseAllFiles();
  EXPECT_EQ(subject_->Listing(), std::vector<std::string>{"old.json"});
}

TEST_P(PlatformContract, LocatesUnmappedDrives) {
  struct Case {
    const char* name;
    PerPlatform<char> unmapped;
  } const cases[] = {
      {"Q:\\BBS\\MAKEWILD.DAT", {'Q'}},
      {"D:\\BBS\\MAKEWILD.DAT", {0}},
      {"M:\\BBS\\MAKEWILD.DAT", {0, std::nullopt, 'M'}},
  };
  subject_->MakeFile("top.dat", "top");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform().Locate(c.name).unmappedDrive, Answer(c.unmapped));
  }
}

// The clock, sleeping and the device, from the one core on every binding:
// a sleep lasts until its deadline on the platform's own clock and one
// whose deadline has passed returns at once; with nothing typed no key
// waits; giving the terminal back is safe before, between and after uses;
// and the free-memory figure lies within its range.
TEST_P(PlatformContract, SleepsToADeadlineAndHandsTheDeviceBack) {
  platform().RestoreTerminal();  // nothing opened yet: nothing to give back
  const uint64_t start = platform().MonotonicMs();
  platform().SleepUntil(start + 30);
  EXPECT_GE(platform().MonotonicMs(), start + 30);
  const uint64_t after = platform().MonotonicMs();
  platform().SleepUntil(start);
  // Only the in-memory clock stands still while nothing waits.
  if (GetParam().inMemory) {
    EXPECT_EQ(platform().MonotonicMs(), after);
  }
  EXPECT_FALSE(platform().KeyWaiting());
  EXPECT_FALSE(platform().TakeKey().has_value());
  platform().FlushKeyboard();
  platform().RestoreTerminal();
  platform().RestoreTerminal();
  EXPECT_FALSE(platform().KeyWaiting());
  platform().RestoreTerminal();
  const int64_t free = platform().FreeMemory();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, kFreeMemoryCap);
}

// An ending by a signal cannot be watched from inside the process on a real
// system; on the in-memory binding the core's ending is seen whole: the
// temporary file in the making goes, the crash handlers are told of it
// until then, and the device is given back before the end.
TEST(PlatformCore, AnEndingBySignalRemovesTheTemporaryFileInTheMaking) {
  FakePlatform platform;
  platform.AddDirectory("D:");
  FileId file = 0;
  ASSERT_EQ(platform.CreateTemporary("D:\\2.HD$", &file), kNoError);
  ASSERT_EQ(platform.Write(file, "half a header"), kNoError);
  EXPECT_EQ(platform.SharedTemporaryFile(), "D:\\2.HD$");
  platform.PresentScreen(ScreenImage{});
  try {
    platform.DieBySignal(15);
    ADD_FAILURE() << "DieBySignal returned";
  } catch (const FakeSignalDeath& death) {
    EXPECT_EQ(death.signal, 15);
  }
  EXPECT_FALSE(platform.FileExists("D:\\2.HD$"));
  EXPECT_EQ(platform.OpenFileCount(), 0u);
  EXPECT_EQ(platform.SharedTemporaryFile(), "");
  EXPECT_FALSE(platform.DeviceTaken());
}

INSTANTIATE_TEST_SUITE_P(EveryPlatform, PlatformContract,
                         ::testing::Values(Kind{"OnTheSystem", false}, Kind{"InMemory", true}),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace korviden
