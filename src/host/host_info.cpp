// MAKEWILD.DAT, the fields read (0-based offsets, little-endian):
//
//   offset  size    field
//   130     1 + 67  fileDbDirectory: length byte, then the characters
//   1103    1       nodeNumber, unsigned
//   1105    2       areaCount, signed
//   1115    1 + 40  dateFormat: length byte, then the characters
//
// The last byte used is at 1155; every other byte is ignored.
#include "host/host_info.h"

#include <string>

#include "host/byte_order.h"

namespace korviden {

namespace {

constexpr size_t kFileDbDirectoryOffset = 130;
constexpr size_t kFileDbDirectoryWidth = 67;
constexpr size_t kNodeNumberOffset = 1103;
constexpr size_t kAreaCountOffset = 1105;
constexpr size_t kDateFormatOffset = 1115;
constexpr size_t kDateFormatWidth = 40;

static_assert(kDateFormatOffset + 1 + kDateFormatWidth == kHostRecordSize);

}  // namespace

HostInfo DecodeHostInfo(const uint8_t* record) {
  HostInfo info;
  info.fileDbDirectory = DecodeText(record + kFileDbDirectoryOffset, kFileDbDirectoryWidth);
  info.nodeNumber = record[kNodeNumberOffset];
  info.areaCount = DecodeSigned16(record + kAreaCountOffset);
  info.dateFormat = DecodeText(record + kDateFormatOffset, kDateFormatWidth);
  return info;
}

std::string HostInfoPath(std::string_view bbsDirectory) {
  return std::string(bbsDirectory) + std::string(kHostInfoFileName);
}

HostStatus ReadHostInfo(Platform& platform, std::string_view bbsDirectory, HostInfo* info) {
  const std::string name = HostInfoPath(bbsDirectory);
  // Whatever stops the presence test, the file counts as not there.
  if (DosError error = TestPresence(platform, name)) {
    return HostStatus{HostFailure::kNotLocated, error};
  }
  FileId file = 0;
  DosError error = platform.OpenRead(name, &file);
  if (error != kNoError) return HostStatus{HostFailure::kAccess, error};
  uint8_t record[kHostRecordSize];
  size_t got = 0;
  error = platform.ReadAt(file, 0, record, sizeof record, &got);
  if (error == kNoError && got < sizeof record) error = kReadPastEnd;
  const DosError closeError = platform.Close(file);
  if (error == kNoError) error = closeError;
  if (error != kNoError) return HostStatus{HostFailure::kAccess, error};

  *info = DecodeHostInfo(record);
  return HostStatus{};
}

}  // namespace korviden
