// MAKEWILD.DAT read from sample files, and from copies damaged on purpose at
// the offsets of its fields.
#include "host/host_info.h"

#include <gtest/gtest.h>

#include <string>

#include "fixtures.h"

namespace korviden {
namespace {

// The path ReadHostInfo builds from "C:\BBS\" and the file name. Replaced contents and planned
// failures are set under this name, so it must match that path exactly.
constexpr char kHostFile[] = "C:\\BBS\\MAKEWILD.DAT";

// Node and area count are both 3 here, the count coming from the three names. The directory has 14
// characters, which the padding in the decoding cases below relies on.
sample_bbs::Bbs SampleBbs() {
  sample_bbs::Bbs bbs;
  bbs.fileDbDirectory = "C:\\BBS\\FILEDB\\";
  bbs.nodeNumber = 3;
  bbs.areaNames = {"One", "Two", "Three"};
  bbs.dateFormat = "DD/MM/YY";
  return bbs;
}

/// Fails the second open or the second close of a file: the presence test
/// passes, the reading open does not.
class SecondTimeFails : public FakePlatform {
 public:
  DosError openError = kNoError, closeError = kNoError;
  SpellingOutcome OpenToRead(const std::string& path, SystemFile* file) override {
    if (++opens_ == 2 && openError != kNoError) return openError;
    return FakePlatform::OpenToRead(path, file);
  }
  DosError CloseFile(SystemFile file, FileAction action) override {
    DosError error = FakePlatform::CloseFile(file, action);
    if (++closes_ == 2 && closeError != kNoError) return closeError;
    return error;
  }

 private:
  int opens_ = 0, closes_ = 0;
};

TEST(ReadHostInfo, ReadsTheFourFields) {
  FakePlatform platform;
  InstallBbs(platform, SampleBbs());
  HostInfo info;
  HostStatus status = ReadHostInfo(platform, "C:\\BBS\\", &info);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(info.fileDbDirectory, "C:\\BBS\\FILEDB\\");
  EXPECT_EQ(info.nodeNumber, 3);
  EXPECT_EQ(info.areaCount, 3);
  EXPECT_EQ(info.dateFormat, "DD/MM/YY");
  EXPECT_EQ(platform.OpenFileCount(), 0u);
}

// Each case overwrites bytes of a good record at one field's offset and compares all four fields,
// so a change that spills into a neighbouring field shows up too.
TEST(DecodeHostInfo, LengthBytesAreCutToTheirFieldsAndNumbersKeepTheirSign) {
  struct Case {
    const char* what;
    size_t offset;
    std::string bytes;
    HostInfo expected;
  };
  // A length byte of 200 is cut to 67, which takes in the 14 characters of the sample directory
  // and the 53 zero bytes after them. The date format is cut to 40 in the same way: 8 characters
  // and 32 zeros.
  const std::string directory67 = "C:\\BBS\\FILEDB\\" + std::string(67 - 14, '\0');
  const std::string format40 = "DD/MM/YY" + std::string(32, '\0');
  // The area count is stored low byte first and is signed: FF 7F is 0x7FFF, 32767, while 00 80 is
  // 0x8000, -32768. Bytes that include a zero need a string with an explicit length, or they would
  // end at the zero.
  const Case cases[] = {
      {"directory length 0", 130, std::string(1, '\0'), {"", 3, 3, "DD/MM/YY"}},
      {"directory length 200", 130, "\xC8", {directory67, 3, 3, "DD/MM/YY"}},
      {"directory length 67", 130, "\x43", {directory67, 3, 3, "DD/MM/YY"}},
      {"directory length 4", 130, "\x04", {"C:\\B", 3, 3, "DD/MM/YY"}},
      {"node 255", 1103, "\xFF", {"C:\\BBS\\FILEDB\\", 255, 3, "DD/MM/YY"}},
      {"area count FF 7F", 1105, "\xFF\x7F", {"C:\\BBS\\FILEDB\\", 3, 32767, "DD/MM/YY"}},
      {"area count 00 80",
       1105,
       std::string("\x00\x80", 2),
       {"C:\\BBS\\FILEDB\\", 3, -32768, "DD/MM/YY"}},
      {"area count FF FF", 1105, "\xFF\xFF", {"C:\\BBS\\FILEDB\\", 3, -1, "DD/MM/YY"}},
      {"date format length 0", 1115, std::string(1, '\0'), {"C:\\BBS\\FILEDB\\", 3, 3, ""}},
      {"date format length 200", 1115, "\xC8", {"C:\\BBS\\FILEDB\\", 3, 3, format40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string record = sample_bbs::EncodeMakeWild(SampleBbs());
    // As many bytes go out as come in, so the record keeps its length and later fields their
    // offsets.
    record.replace(c.offset, c.bytes.size(), c.bytes);
    HostInfo info = DecodeHostInfo(reinterpret_cast<const uint8_t*>(record.data()));
    EXPECT_EQ(info.fileDbDirectory, c.expected.fileDbDirectory);
    EXPECT_EQ(info.nodeNumber, c.expected.nodeNumber);
    EXPECT_EQ(info.areaCount, c.expected.areaCount);
    EXPECT_EQ(info.dateFormat, c.expected.dateFormat);
  }
}

TEST(ReadHostInfo, AFileShorterThanTheLastFieldIsAnAccessFailure) {
  for (size_t size : {0, 1, 1104, 1155}) {
    SCOPED_TRACE(size);
    FakePlatform platform;
    InstallBbs(platform, SampleBbs());
    platform.AddFile(kHostFile, sample_bbs::EncodeMakeWild(SampleBbs()).substr(0, size));
    HostInfo info;
    info.areaCount = 99;
    HostStatus status = ReadHostInfo(platform, "C:\\BBS\\", &info);
    EXPECT_EQ(status.failure, HostFailure::kAccess);
    EXPECT_EQ(status.error, kReadPastEnd);
    EXPECT_EQ(info.areaCount, 99);  // untouched
    EXPECT_EQ(platform.OpenFileCount(), 0u);
  }
}

TEST(ReadHostInfo, BytesAfterTheLastFieldAreIgnored) {
  FakePlatform platform;
  InstallBbs(platform, SampleBbs());
  platform.AddFile(kHostFile, sample_bbs::EncodeMakeWild(SampleBbs()) + std::string(500, 'x'));
  HostInfo info;
  ASSERT_TRUE(ReadHostInfo(platform, "C:\\BBS\\", &info).ok());
  EXPECT_EQ(info.dateFormat, "DD/MM/YY");
}

TEST(ReadHostInfo, AFileThatCannotBeOpenedIsNotLocated) {
  {
    FakePlatform platform;
    HostInfo info;
    HostStatus status = ReadHostInfo(platform, "C:\\BBS\\", &info);
    EXPECT_EQ(status.failure, HostFailure::kNotLocated);
    EXPECT_EQ(status.error, kPathNotFound);
  }
  {
    FakePlatform platform;
    platform.AddDirectory("C:\\BBS");
    HostInfo info;
    HostStatus status = ReadHostInfo(platform, "C:\\BBS\\", &info);
    EXPECT_EQ(status.failure, HostFailure::kNotLocated);
    EXPECT_EQ(status.error, kFileNotFound);
  }
  {
    FakePlatform platform;
    InstallBbs(platform, SampleBbs());
    platform.FailOpen(kHostFile, kSharingViolation);
    HostInfo info;
    EXPECT_EQ(ReadHostInfo(platform, "C:\\BBS\\", &info).failure, HostFailure::kNotLocated);
  }
  {
    FakePlatform platform;  // even a failing close of the presence test
    InstallBbs(platform, SampleBbs());
    platform.FailClose(kHostFile, kDeviceIoError);
    HostInfo info;
    EXPECT_EQ(ReadHostInfo(platform, "C:\\BBS\\", &info).failure, HostFailure::kNotLocated);
  }
}

TEST(ReadHostInfo, FailuresAfterThePresenceTestAreAccessFailures) {
  enum class Where { kOpen, kClose, kRead };
  struct Case {
    Where where;
    DosError error;
  } const cases[] = {
      {Where::kOpen, kTooManyFiles},
      {Where::kClose, kDeviceIoError},
      {Where::kRead, kDeviceIoError},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.where));
    SecondTimeFails platform;
    InstallBbs(platform, SampleBbs());
    if (c.where == Where::kOpen) platform.openError = c.error;
    if (c.where == Where::kClose) platform.closeError = c.error;
    if (c.where == Where::kRead) platform.FailReadAt(kHostFile, 1150, c.error);
    HostInfo info;
    const HostStatus status = ReadHostInfo(platform, "C:\\BBS\\", &info);
    EXPECT_EQ(status.failure, HostFailure::kAccess);
    EXPECT_EQ(status.error, c.error);
    EXPECT_EQ(platform.OpenFileCount(), 0u);
  }
}

}  // namespace
}  // namespace korviden
