// Area names read from FILEAREA.DAT, whole, damaged and cut short.
#include "host/area_records.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"

namespace korviden {
namespace {

constexpr char kAreaFile[] = "C:\\BBS\\FILEAREA.DAT";

// Sets just the area names; the rest of the sample BBS keeps its defaults.
sample_bbs::Bbs Areas(std::vector<std::string> names) {
  sample_bbs::Bbs bbs;
  bbs.areaNames = std::move(names);
  return bbs;
}

// A fake platform holding one FILEAREA.DAT with the given bytes, already opened, so that each test
// reads through its own platform and file id.
struct AreaFile {
  FakePlatform platform;
  FileId file = 0;

  explicit AreaFile(const std::string& bytes) {
    platform.AddFile(kAreaFile, bytes);
    EXPECT_EQ(OpenAreaFile(platform, "C:\\BBS\\", &file), kNoError);
  }
  // Reads without a block, so each call fetches its own record. The name starts as "stale" to show
  // that an empty result was really cleared. A test that expects an error must call ReadAreaName
  // itself, because this helper expects success.
  std::string Name(int n) {
    std::string name = "stale";
    EXPECT_EQ(ReadAreaName(platform, file, n, &name), kNoError);
    return name;
  }
};

TEST(ReadAreaName, ReadsTheRecordOfEachArea) {
  const std::string thirty(30, 'N');
  AreaFile areas(sample_bbs::EncodeFileArea(
      Areas({"General Utilities", "", " Games  & more ", thirty + "CUT", "Last"})));
  EXPECT_EQ(areas.Name(1), "General Utilities");
  EXPECT_EQ(areas.Name(2), "");
  EXPECT_EQ(areas.Name(3), " Games  & more ");
  EXPECT_EQ(areas.Name(4), thirty);  // length byte 33
  EXPECT_EQ(areas.Name(5), "Last");
  EXPECT_EQ(areas.Name(2), "");  // in any order
  EXPECT_EQ(CloseAreaFile(areas.platform, areas.file), kNoError);
  EXPECT_EQ(areas.platform.OpenFileCount(), 0u);
}

// The records are laid out by hand at literal offsets, so the record size is checked independently
// of the encoder the other tests use.
TEST(ReadAreaName, RecordsStartEvery119Bytes) {
  std::string bytes(3 * kAreaRecordSize, '\0');
  // The literal is split because a hex escape takes in every hex digit that follows: "\x01A" would
  // be the single character 0x1A. The same holds for B and C.
  bytes.replace(0, 2,
                "\x01"
                "A");
  bytes.replace(119, 2,
                "\x01"
                "B");
  bytes.replace(238, 2,
                "\x01"
                "C");
  AreaFile areas(bytes);
  EXPECT_EQ(areas.Name(1), "A");
  EXPECT_EQ(areas.Name(2), "B");
  EXPECT_EQ(areas.Name(3), "C");
}

// A name is limited by its length byte, by the 30-character field and by the bytes that came. With
// 119 + 5 bytes, the read at offset 119 gets 5, of which one is the length byte, so 4 of the 11
// characters remain.
TEST(ReadAreaName, ARecordBeyondTheEndGivesWhatIsThere) {
  std::string bytes = sample_bbs::EncodeFileArea(Areas({"One", "Second area"}));
  struct Case {
    size_t size;
    int area;
    std::string name;
  };
  const Case cases[] = {
      {bytes.size(), 3, ""},         // wholly beyond
      {bytes.size(), 300, ""},       // far beyond
      {119 + 1, 2, ""},              // the length byte alone
      {119 + 5, 2, "Seco"},          // length 11, four characters there
      {119 + 31, 2, "Second area"},  // the name whole, the rest missing
      {0, 1, ""},                    // an empty file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << " bytes, area " << c.area);
    AreaFile areas(bytes.substr(0, c.size));
    EXPECT_EQ(areas.Name(c.area), c.name);
  }
}

// Numbers below 1 return before the offset is computed; n - 1 would be negative and wrap to a huge
// unsigned offset.
TEST(ReadAreaName, NoAreaBeforeTheFirst) {
  AreaFile areas(sample_bbs::EncodeFileArea(Areas({"One"})));
  EXPECT_EQ(areas.Name(0), "");
  EXPECT_EQ(areas.Name(-1), "");
}

TEST(ReadAreaName, AFailedReadIsReported) {
  AreaFile areas(sample_bbs::EncodeFileArea(Areas({"One", "Two"})));
  // Record 1 covers bytes 0 to 118, so a fault at 119 touches only reads that go beyond it.
  areas.platform.FailReadAt(kAreaFile, 119, kDeviceIoError);
  EXPECT_EQ(areas.Name(1), "One");  // its record ends where the fault begins
  std::string name;
  EXPECT_EQ(ReadAreaName(areas.platform, areas.file, 2, &name), kDeviceIoError);
}

// The three errors come from a missing directory, a missing file and a file that is there but
// cannot be opened. They are passed on unchanged.
TEST(AreaFile, OpenAndCheckFailWhenTheFileCannotBeOpened) {
  FakePlatform platform;
  FileId file = 0;
  EXPECT_EQ(CheckAreaFile(platform, "C:\\BBS\\"), kPathNotFound);
  EXPECT_EQ(OpenAreaFile(platform, "C:\\BBS\\", &file), kPathNotFound);
  platform.AddDirectory("C:\\BBS");
  EXPECT_EQ(CheckAreaFile(platform, "C:\\BBS\\"), kFileNotFound);
  EXPECT_EQ(OpenAreaFile(platform, "C:\\BBS\\", &file), kFileNotFound);
  platform.AddFile(kAreaFile, "");
  platform.FailOpen(kAreaFile, kSharingViolation);
  EXPECT_EQ(CheckAreaFile(platform, "C:\\BBS\\"), kSharingViolation);
}

TEST(AreaFile, CheckLeavesNothingOpenAndReportsAFailedClose) {
  FakePlatform platform;
  platform.AddFile("c:\\bbs\\filearea.dat", "");  // found without regard to case
  EXPECT_EQ(CheckAreaFile(platform, "C:\\BBS\\"), kNoError);
  EXPECT_EQ(platform.OpenFileCount(), 0u);
  // The presence test includes the close, so a failing close counts as an error even though the
  // file opened.
  platform.FailClose(kAreaFile, kDeviceIoError);
  EXPECT_EQ(CheckAreaFile(platform, "C:\\BBS\\"), kDeviceIoError);
  FileId file = 0;
  ASSERT_EQ(OpenAreaFile(platform, "C:\\BBS\\", &file), kNoError);
  EXPECT_EQ(CloseAreaFile(platform, file), kDeviceIoError);
}

}  // namespace
}  // namespace korviden

namespace korviden {
namespace {

// Names taken through the block the area pass keeps are the names a read of
// each record gives, also across block edges, at the file's end and past it.
TEST(ReadAreaName, NamesFromTheBlockAreThoseOfEachRecord) {
  std::vector<std::string> names;
  for (int n = 1; n <= 150; ++n) names.push_back("Area " + std::to_string(n));
  std::string bytes = sample_bbs::EncodeFileArea(Areas(names));
  // Leaves 19 bytes of record 150: the length byte and 18 characters, enough for all of "Area
  // 150".
  bytes.resize(bytes.size() - 100);  // the last record cut short
  AreaFile areas(bytes);
  AreaNameBlock block;
  // Area 1 loads records 1 to 64, area 65 loads 65 to 128, and area 129 loads what is left. Record
  // 150 is incomplete in that block, so HoldsAreaName refuses it and a new block is read from its
  // own offset. 151 and 300 lie past the end and give empty names. The block carries over between
  // the calls, so the order of the numbers matters.
  for (int n : {1, 2, 63, 64, 65, 66, 128, 129, 149, 150, 151, 300}) {
    std::string fromBlock = "stale";
    ASSERT_EQ(ReadAreaName(areas.platform, areas.file, n, &fromBlock, &block), kNoError);
    EXPECT_EQ(fromBlock, areas.Name(n)) << n;
  }
}

TEST(ReadAreaName, ABlockThatCannotBeReadIsNoVerdictOnTheRecord) {
  AreaFile areas(sample_bbs::EncodeFileArea(Areas({"One", "Two", "Three"})));
  // The fault lies at byte 238, inside the 64-record block read from area 1 but beyond record 1
  // itself. The block read fails, and the single read of 119 bytes that follows still gives the
  // name.
  areas.platform.FailReadAt(kAreaFile, 2 * kAreaRecordSize, kDeviceIoError);
  AreaNameBlock block;
  std::string name;
  EXPECT_EQ(ReadAreaName(areas.platform, areas.file, 1, &name, &block), kNoError);
  EXPECT_EQ(name, "One");
  // Here the block and the single record both start at the fault, so the second attempt fails too
  // and its error is returned.
  EXPECT_EQ(ReadAreaName(areas.platform, areas.file, 3, &name, &block), kDeviceIoError);
}

}  // namespace
}  // namespace korviden
