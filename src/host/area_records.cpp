// FILEAREA.DAT has no header: the record of area n starts at (n - 1) * 119.
// Of the record only the name is read:
//
//   offset  size  field
//   0       1     length of areaName
//   1       30    areaName characters
//   31      88    (not read)
#include "host/area_records.h"

#include <algorithm>
#include <string>

#include "host/byte_order.h"

namespace korviden {

namespace {

constexpr std::string_view kAreaFileName = "FILEAREA.DAT";
constexpr size_t kAreaNameOffset = 0;

std::string AreaFileName(std::string_view bbsDirectory) {
  return std::string(bbsDirectory) + std::string(kAreaFileName);
}

}  // namespace

std::string DecodeAreaName(const uint8_t* record) {
  return DecodeText(record + kAreaNameOffset, kAreaNameLength);
}

DosError CheckAreaFile(Platform& platform, std::string_view bbsDirectory) {
  FileId file = 0;
  DosError error = platform.OpenRead(AreaFileName(bbsDirectory), &file);
  if (error != kNoError) return error;
  return platform.Close(file);
}

DosError OpenAreaFile(Platform& platform, std::string_view bbsDirectory, FileId* file) {
  return platform.OpenRead(AreaFileName(bbsDirectory), file);
}

DosError ReadAreaName(Platform& platform, FileId file, int n, std::string* name) {
  name->clear();
  if (n < 1) return kNoError;  // no area has a record before the first
  uint8_t record[kAreaRecordSize];
  size_t got = 0;
  const uint64_t offset = static_cast<uint64_t>(n - 1) * kAreaRecordSize;
  DosError error = platform.ReadAt(file, offset, record, sizeof record, &got);
  if (error != kNoError || got == 0) return error;
  // A record cut short by the end of the file: its length byte vouches only
  // for the characters that are really there.
  const size_t present = std::min(kAreaNameLength, got - 1 - kAreaNameOffset);
  *name = DecodeText(record + kAreaNameOffset, present);
  return kNoError;
}

DosError CloseAreaFile(Platform& platform, FileId file) {
  return platform.Close(file);
}

}  // namespace korviden
