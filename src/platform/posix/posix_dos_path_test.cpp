#include "platform/posix/posix_dos_path.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace korviden {
namespace {

class ResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/korviden-dos-path-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  void MakeDirectory(const std::string& name) {
    std::filesystem::create_directories(root_ + "/" + name);
  }
  void MakeFile(const std::string& name) { std::ofstream(root_ + "/" + name) << "x"; }

  DosPathResolver resolver_{[this](char drive) -> std::optional<std::string> {
    if (drive == 'R') return root_;
    return std::nullopt;
  }};
  std::string root_;
};

TEST_F(ResolverTest, FindsDirectoriesInAnyCase) {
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

TEST_F(ResolverTest, PrefersTheExactSpellingAndListsTheOthers) {
  MakeFile("note.txt");
  MakeFile("NOTE.TXT");
  MakeFile("Note.Txt");
  HostName file;
  ASSERT_EQ(resolver_.Resolve("R:NOTE.TXT", &file), kNoError);
  EXPECT_EQ(resolver_.CaseVariants(file), (std::vector<std::string>{"Note.Txt", "note.txt"}));
  // A directory whose exact spelling exists is found without reading it.
  MakeDirectory("Sub");
  const int reads = resolver_.DirectoryReads();
  ASSERT_EQ(resolver_.Resolve("R:Sub\\X", &file), kNoError);
  EXPECT_EQ(resolver_.DirectoryReads(), reads);
}

// The index is read once, and again only when somebody else has changed the
// directory since; the platform's own changes are reported to it.
TEST_F(ResolverTest, RereadsTheDirectoryOnlyAfterOutsideChanges) {
  MakeFile("a.txt");
  const timespec old[2] = {{946684800, 0}, {946684800, 0}};  // 1 January 2000
  ASSERT_EQ(utimensat(AT_FDCWD, root_.c_str(), old, 0), 0);
  HostName file{root_, "B.TXT"};
  EXPECT_TRUE(resolver_.CaseVariants(file).empty());
  EXPECT_EQ(resolver_.DirectoryReads(), 1);

  MakeFile("b.txt");  // by somebody else: the time moves on
  EXPECT_EQ(resolver_.CaseVariants(file), std::vector<std::string>{"b.txt"});
  EXPECT_EQ(resolver_.DirectoryReads(), 2);

  MakeFile("c.txt");  // by the platform, which says so
  resolver_.NoteCreated(HostName{root_, "c.txt"});
  EXPECT_EQ(resolver_.CaseVariants(HostName{root_, "C.TXT"}), std::vector<std::string>{"c.txt"});
  std::filesystem::remove(root_ + "/b.txt");
  resolver_.NoteDeleted(root_, "b.txt");
  EXPECT_TRUE(resolver_.CaseVariants(file).empty());
  EXPECT_EQ(resolver_.DirectoryReads(), 2);
}

}  // namespace
}  // namespace korviden
