#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include "platform/ascii.h"
#include "platform/platform.h"

namespace korviden {
namespace {

// The lower-case "d:" case passes only because the letter is raised before the map is asked.
DriveMap TestDrives() {
  return [](char drive) -> std::optional<std::string> {
    if (drive == 'D') return std::string("/drv");
    if (drive == 'E') return std::string();  // set but empty: not a drive
    return std::nullopt;
  };
}

struct SplitCase {
  std::string name;
  DosError error;
  std::string start;
  std::vector<std::string> components;
};

TEST(SplitDosName, TakesNamesApartTheDosWay) {
  // Climbing depends on the start: "A\B\..\..\.." leaves one ".." from the current directory,
  // while "\..\A" and "D:..\A" stay at their start. The NUL case needs an explicit length, or the
  // name would end at "A".
  const std::vector<SplitCase> cases = {
      {"A\\B/C", kNoError, ".", {"A", "B", "C"}},
      {"\\A\\B", kNoError, "/", {"A", "B"}},
      {"/A", kNoError, "/", {"A"}},
      {"d:\\X", kNoError, "/drv", {"X"}},
      {"D:X\\Y", kNoError, "/drv", {"X", "Y"}},
      {"D:", kNoError, "/drv", {}},
      {"Q:X", kPathNotFound, "", {}},
      {"E:\\X", kPathNotFound, "", {}},
      {"A\\\\.\\B\\", kNoError, ".", {"A", "B"}},
      {"A\\..\\B", kNoError, ".", {"B"}},
      {"..\\..\\A", kNoError, ".", {"..", "..", "A"}},
      {"A\\B\\..\\..\\..", kNoError, ".", {".."}},
      {"\\..\\A", kNoError, "/", {"A"}},
      {"D:..\\A", kNoError, "/drv", {"A"}},
      {"1:X", kNoError, ".", {"1:X"}},
      {"", kNoError, ".", {}},
      {std::string("A\0B", 3), kBadFileName, "", {}},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    DosNameParts parts;
    ASSERT_EQ(SplitDosName(c.name, TestDrives(), &parts), c.error);
    // Start and components are compared only for names that split.
    if (c.error != kNoError) continue;
    EXPECT_EQ(parts.start, c.start);
    EXPECT_EQ(parts.components, c.components);
  }
}

TEST(WithoutEmptyExtension, DropsOneTrailingDot) {
  EXPECT_EQ(WithoutEmptyExtension("MYLIST."), "MYLIST");
  EXPECT_EQ(WithoutEmptyExtension("A.B."), "A.B");
  // Only one dot goes, so the result may itself end in a dot.
  EXPECT_EQ(WithoutEmptyExtension("A.."), "A.");
  EXPECT_EQ(WithoutEmptyExtension("MYLIST"), std::nullopt);
  EXPECT_EQ(WithoutEmptyExtension("A.CFG"), std::nullopt);
  EXPECT_EQ(WithoutEmptyExtension("..."), std::nullopt);  // never the parent
  EXPECT_EQ(WithoutEmptyExtension("."), std::nullopt);
}

TEST(AsciiUpper, RaisesOnlyAsciiLetters) {
  EXPECT_EQ(AsciiUpper("12.hdr"), "12.HDR");
  // Bytes above 127 must pass through unchanged.
  EXPECT_EQ(AsciiUpper("a-z_\x81\xe9"), "A-Z_\x81\xe9");
}

}  // namespace
}  // namespace korviden
