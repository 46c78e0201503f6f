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
#include "host/host_file.h"

namespace korviden {

namespace {

constexpr size_t kAreaNameOffset = 0;

uint64_t RecordOffset(int n) {
  return static_cast<uint64_t>(n - 1) * kAreaRecordSize;
}

}  // namespace

std::string AreaFilePath(std::string_view bbsDirectory) {
  return std::string(bbsDirectory) + std::string(kAreaFileName);
}

DosError CheckAreaFile(Platform& platform, std::string_view bbsDirectory) {
  return TestPresence(platform, AreaFilePath(bbsDirectory));
}

DosError OpenAreaFile(Platform& platform, std::string_view bbsDirectory, FileId* file) {
  return platform.OpenRead(AreaFilePath(bbsDirectory), file);
}

// The name of the record at `at` in `bytes` bytes read from the file there.
// A record cut short by the end of the file: its length byte vouches only
// for the characters that are really there.
std::string NameFrom(const uint8_t* at, size_t bytes) {
  if (bytes == 0) return {};
  const size_t present = std::min(kAreaNameLength, bytes - 1 - kAreaNameOffset);
  return DecodeText(at + kAreaNameOffset, present);
}

bool HoldsAreaName(const AreaNameBlock& block, int n) {
  if (n < 1) return true;  // nothing to read
  const uint64_t offset = RecordOffset(n);
  return block.valid && offset >= block.offset &&
         offset + kAreaRecordSize <= block.offset + block.bytes;
}

DosError ReadAreaName(Platform& platform, FileId file, int n, std::string* name,
                      AreaNameBlock* block, bool* whole) {
  bool unused = false;
  if (whole == nullptr) whole = &unused;
  name->clear();
  *whole = n < 1;
  if (n < 1) return kNoError;  // no area has a record before the first
  const uint64_t offset = RecordOffset(n);
  if (block != nullptr) {
    if (!HoldsAreaName(*block, n)) {
      block->valid = platform.ReadAt(file, offset, block->data.data(), block->data.size(),
                                     &block->bytes) == kNoError;
      block->offset = offset;
    }
    if (block->valid) {
      const size_t at = static_cast<size_t>(offset - block->offset);
      *name = NameFrom(block->data.data() + at, std::min(kAreaRecordSize, block->bytes - at));
      *whole = at + kAreaRecordSize <= block->bytes;
      return kNoError;
    }
    // A block that could not be read is no verdict on this one record.
  }
  uint8_t record[kAreaRecordSize];
  size_t got = 0;
  DosError error = platform.ReadAt(file, offset, record, sizeof record, &got);
  if (error != kNoError) return error;
  *name = NameFrom(record, got);
  *whole = got == kAreaRecordSize;
  return kNoError;
}

DosError CloseAreaFile(Platform& platform, FileId file) {
  return platform.Close(file);
}

}  // namespace korviden
