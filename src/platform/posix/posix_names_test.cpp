#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/name_lookup.h"
#include "platform/posix/posix_host.h"
#include "temporary_directory.h"

namespace korviden {
namespace {

class PosixNameLookupTest : public ::testing::Test {
 protected:
  void MakeDirectory(const std::string& name) {
    std::filesystem::create_directories(root_ + "/" + name);
  }
  void MakeFile(const std::string& name) { std::ofstream(root_ + "/" + name) << "x"; }

  /// The case variants of `file`, the directory read without a failure.
  std::vector<std::string> Variants(const HostName& file) {
    std::vector<std::string> variants;
    EXPECT_EQ(resolver_.CaseVariants(file, &variants), kNoError);
    return variants;
  }

  PosixHost calls_{[this](char drive) -> std::optional<std::string> {
    if (drive == 'R') return root_;
    return std::nullopt;
  }};
  NameLookup resolver_{calls_};
  test_support::TemporaryDirectory temporary_{"names"};
  std::string root_ = temporary_.path().string();
};

TEST_F(PosixNameLookupTest, FindsDirectoriesInAnyCase) {
  MakeDirectory("Area/Sub");
  MakeFile("Area/plain");
  MakeDirectory("Dotted./Inner");
  MakeDirectory("dotted/Other");
  struct Case {
    std::string name;
    DosError error;
    std::string directory;  // below the root
    std::string last;
  } const cases[] = {
      {"R:\\AREA\\SUB\\X.HDR", kNoError, "/Area/Sub", "X.HDR"},
      {"r:area/sub/x", kNoError, "/Area/Sub", "x"},
      {"R:\\Area\\Sub", kNoError, "/Area", "Sub"},
      {"R:\\AREA\\SUB\\..\\Y", kNoError, "/Area", "Y"},
      {"R:\\NONE\\X", kPathNotFound, "", ""},
      {"R:\\AREA\\PLAIN\\X", kPathNotFound, "", ""},  // a file is no directory
      {"R:\\AREA\\NONE\\DEEPER\\X", kPathNotFound, "", ""},
      // An empty extension: the exact name first, then the name without it.
      {"R:\\AREA.\\SUB.\\X", kNoError, "/Area/Sub", "X"},
      {"R:\\DOTTED.\\INNER\\X", kNoError, "/Dotted./Inner", "X"},
      {"R:\\DOTTED\\OTHER\\X", kNoError, "/dotted/Other", "X"},
      {"R:\\DOTTED.\\OTHER\\X", kPathNotFound, "", ""},
      {"R:\\AREA..\\X", kPathNotFound, "", ""},
      {"R:\\AREA\\PLAIN.\\X", kPathNotFound, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HostName file;
    ASSERT_EQ(resolver_.Resolve(c.name, &file), c.error);
    if (c.error != kNoError) continue;
    EXPECT_EQ(std::filesystem::canonical(file.directory), root_ + c.directory);
    EXPECT_EQ(file.name, c.last);
  }
}

TEST_F(PosixNameLookupTest, PrefersTheExactSpellingAndListsTheOthers) {
  MakeFile("note.txt");
  MakeFile("NOTE.TXT");
  MakeFile("Note.Txt");
  HostName file;
  ASSERT_EQ(resolver_.Resolve("R:NOTE.TXT", &file), kNoError);
  EXPECT_EQ(Variants(file), (std::vector<std::string>{"Note.Txt", "note.txt"}));
  // A directory whose exact spelling exists is found without reading it.
  MakeDirectory("Sub");
  const int reads = resolver_.DirectoryReads();
  ASSERT_EQ(resolver_.Resolve("R:Sub\\X", &file), kNoError);
  EXPECT_EQ(resolver_.DirectoryReads(), reads);
}

// The index is read once, and again only when somebody else has changed the
// directory since; the platform's own changes are reported to it.
TEST_F(PosixNameLookupTest, RereadsTheDirectoryOnlyAfterOutsideChanges) {
  MakeFile("a.txt");
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 1 January 2000
  ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), old, 0), 0);
  HostName file{root_, "B.TXT"};
  EXPECT_TRUE(Variants(file).empty());
  EXPECT_EQ(resolver_.DirectoryReads(), 1);

  MakeFile("b.txt");  // by somebody else: the time moves on
  EXPECT_EQ(Variants(file), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(resolver_.DirectoryReads(), 2);

  MakeFile("c.txt");  // by the platform, which says so
  resolver_.NoteCreated(HostName{root_, "c.txt"});
  EXPECT_EQ(Variants(HostName{root_, "C.TXT"}), std::vector<std::string>{"c.txt"});
  std::filesystem::remove(root_ + "/b.txt");
  resolver_.NoteDeleted(root_, "b.txt");
  EXPECT_TRUE(Variants(file).empty());
  EXPECT_EQ(resolver_.DirectoryReads(), 2);
}

// True when this process can list a directory whatever its permission bits
// say (root, or CAP_DAC_READ_SEARCH).
bool ListsAnyDirectory(const std::string& directory) {
  DIR* stream = opendir(directory.c_str());
  if (stream == nullptr) return false;
  closedir(stream);
  return true;
}

// Root lists any directory: these two capabilities let it. Taken away for
// good, so only in a child of its own.
bool DropTheRightToListAnyDirectory() {
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH}) {
    const uint32_t bit = 1u << (capability % 32);
    data[capability / 32].effective &= ~bit;
    data[capability / 32].permitted &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

// A directory that may be searched but not listed: a name in it that needs
// its case folded cannot be found, and that is the system's reason, not
// "not found"; once it can be read again it is. The locked look runs in a
// child that cannot list such a directory whoever it is (root included).
TEST_F(PosixNameLookupTest, ADirectoryThatCannotBeListedIsAnErrorWithItsCause) {
  MakeDirectory("Locked/sub");
  MakeFile("Locked/data.txt");
  const std::string locked = root_ + "/Locked";
  ASSERT_EQ(chmod(locked.c_str(), 0300), 0);
  auto lookWhileLocked = [&] {
    if (ListsAnyDirectory(locked) && !DropTheRightToListAnyDirectory()) std::exit(3);
    if (ListsAnyDirectory(locked)) std::exit(4);
    int failed = 0;
    HostName file;
    const DosError error = resolver_.Resolve("R:LOCKED\\SUB\\X.HDR", &file);
    failed |= (error != kAccessDenied || error.cause() != EACCES) << 0;
    std::vector<std::string> variants{"stale"};
    const DosError unread = resolver_.CaseVariants(HostName{locked, "DATA.TXT"}, &variants);
    failed |= (unread != kAccessDenied || unread.cause() != EACCES || !variants.empty()) << 1;
    // The exact spelling needs no listing.
    failed |= (resolver_.Resolve("R:Locked\\sub\\X.HDR", &file) != kNoError) << 2;
    std::fprintf(stderr, "failed checks (bits): %d", failed);
    std::exit(failed);
  };
  EXPECT_EXIT(lookWhileLocked(), ::testing::ExitedWithCode(0), "failed checks \\(bits\\): 0$");

  ASSERT_EQ(chmod(locked.c_str(), 0700), 0);
  EXPECT_EQ(Variants(HostName{locked, "DATA.TXT"}), std::vector<std::string>{"data.txt"});
  HostName file;
  EXPECT_EQ(resolver_.Resolve("R:LOCKED\\SUB\\X.HDR", &file), kNoError);
}

}  // namespace
}  // namespace korviden
