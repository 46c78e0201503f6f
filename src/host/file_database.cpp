// ALLFILES.DAT: a 316-byte header record of which only recordCount (signed
// 32-bit at offset 8) is read, then file records of 316 bytes, record k
// (from 1) at offset 316 * k. The fields of a file record that are read
// (0-based offsets, little-endian):
//
//   offset  size    field
//   0       4       recordMark: the record takes part only when it is 0
//   4       4       fileSize, signed
//   8       1 + 12  fileName: length byte, then the characters
//   21      1       markByte: not 0 marks the file
//   36      2       fileDate, an unsigned host day number
//   38      4       tieBreakValue, signed
//   42      2       lastAccessDate, only copied
//   78      1 + 75  description: length byte, then the characters
//   156     2       flagWord: bit 0x40 flags the file
//   158     2       downloadCount, signed
//   162     2       areaNumber, signed
//
// The scan reads whole records in large blocks, so that a big database
// costs few reads, while the memory used stays one block whatever its size.
#include "host/file_database.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/byte_order.h"
#include "host/host_file.h"
#include "platform/opened_file.h"

namespace korviden {

namespace {

constexpr size_t kRecordCountOffset = 8;
constexpr size_t kHeaderBytesRead = 12;

constexpr size_t kRecordMarkOffset = 0;
constexpr size_t kFileSizeOffset = 4;
constexpr size_t kFileNameOffset = 8;
constexpr size_t kMarkByteOffset = 21;
constexpr size_t kFileDateOffset = 36;
constexpr size_t kTieBreakValueOffset = 38;
constexpr size_t kLastAccessDateOffset = 42;
constexpr size_t kDescriptionOffset = 78;
constexpr size_t kFlagWordOffset = 156;
constexpr size_t kDownloadCountOffset = 158;
constexpr size_t kAreaNumberOffset = 162;

constexpr uint16_t kFlaggedBit = 0x40;

// Blocks are read into page-aligned memory, so that the system copies whole
// pages.
constexpr size_t kBlockAlignment = 4096;
size_t RoundUp(size_t bytes) {
  return (bytes + kBlockAlignment - 1) / kBlockAlignment * kBlockAlignment;
}

struct AlignedDelete {
  void operator()(uint8_t* block) const {
    ::operator delete[](block, std::align_val_t{kBlockAlignment});
  }
};

using NameField = std::array<char, kFileNameLength>;

/// The valid characters of `text` (at most `width`), padded with blanks.
void CopyPadded(const char* text, uint8_t length, size_t width, char* field) {
  const size_t valid = std::min<size_t>(length, width);
  std::memcpy(field, text, valid);
  std::memset(field + valid, ' ', width - valid);
}

// Made for every record of a watched scan: the record always holds the 12
// characters, so they are copied whole and the invalid ones blanked.
NameField MakeNameField(const FileRecord& record) {
  NameField field;
  std::memcpy(field.data(), record.fileName, kFileNameLength);
  for (size_t i = std::min<size_t>(record.fileNameLength, kFileNameLength); i < kFileNameLength;
       ++i) {
    field[i] = ' ';
  }
  return field;
}

bool IsEligible(const FileRecord& record, const RunSettings& settings) {
  if (record.markByte != 0 && !settings.allowMarkedFiles) return false;
  if ((record.flagWord & kFlaggedBit) != 0 && !settings.allowFlaggedFiles) return false;
  return true;
}

/// A later day wins; on the same day the stored file gives way unless its
/// tie-break value is greater, so of equal files the later record wins.
bool ReplacesNewest(const FileRecord& record, const FileSummary& newest) {
  if (record.fileDate != newest.fileDate) return record.fileDate > newest.fileDate;
  return newest.tieBreakValue <= record.tieBreakValue;
}

bool ReplacesPopular(const FileRecord& record, const FileSummary& popular) {
  return popular.downloadCount <= record.downloadCount;
}

void FillSummary(const FileRecord& record, std::string_view name, FileSummary& summary) {
  summary.fileSize = record.fileSize;
  std::memcpy(summary.fileName, name.data(), kFileNameLength);
  summary.fileDate = record.fileDate;
  summary.tieBreakValue = record.tieBreakValue;
  summary.lastAccessDate = record.lastAccessDate;
  CopyPadded(record.description, record.descriptionLength, kDescriptionLength, summary.description);
  summary.downloadCount = record.downloadCount;
}

struct Scan {
  const RunSettings& settings;
  AreaTables& tables;
  GrandTotals& grand;
  ScanListener& listener;
  ScanNotes& notes;
  bool followsRecords;
};

/// Takes record number `k` of `total` into the tables.
void ScanRecord(Scan& scan, const uint8_t* bytes, int32_t k, int32_t total) {
  const FileRecord record = DecodeFileRecord(bytes);
  if (record.recordMark != 0) return;
  if (record.areaNumber < 0 || static_cast<size_t>(record.areaNumber) >= scan.tables.size()) {
    ++scan.notes.outOfRangeRecords;  // an area the tables have no entry for
    return;
  }
  const size_t n = static_cast<size_t>(record.areaNumber);
  // The name field is made only when someone is shown it or keeps it.
  NameField name;
  bool named = false;
  auto nameView = [&]() {
    if (!named) name = MakeNameField(record), named = true;
    return std::string_view(name.data(), name.size());
  };
  if (scan.followsRecords) scan.listener.RecordCounted(k, total, nameView());

  AreaTotals& totals = scan.tables.totals[n];
  totals.fileCount += 1;
  totals.byteTotal += record.fileSize;
  totals.hasFiles = true;
  // A 32-bit count that wraps rather than overflows, as the field it mirrors.
  scan.grand.totalFiles = static_cast<int32_t>(static_cast<uint32_t>(scan.grand.totalFiles) + 1u);
  scan.grand.totalBytes += record.fileSize;

  if (!IsEligible(record, scan.settings)) return;
  FileSummary& newest = scan.tables.newestFile[n];
  if (ReplacesNewest(record, newest)) {
    scan.listener.SummaryReplaced(nameView());
    FillSummary(record, nameView(), newest);
  }
  FileSummary& popular = scan.tables.popularFile[n];
  if (ReplacesPopular(record, popular)) {
    scan.listener.SummaryReplaced(nameView());
    FillSummary(record, nameView(), popular);
  }
}

/// The record count promised by the header. A file too short to hold it
/// promises nothing: it is taken as an empty database.
DosError ReadRecordCount(Platform& platform, FileId file, int32_t* recordCount) {
  uint8_t header[kHeaderBytesRead];
  size_t got = 0;
  *recordCount = 0;
  DosError error = platform.ReadAt(file, 0, header, sizeof header, &got);
  if (error == kNoError && got == sizeof header) {
    *recordCount = DecodeSigned32(header + kRecordCountOffset);
  }
  return error;
}

// The progress total is the promised count until the end of the file shows
// that fewer records are there; from then on it is the number present, so
// the last record read is shown as 100%.
DosError ScanRecords(Platform& platform, FileId file, Scan& scan) {
  int32_t recordCount = 0;
  if (DosError error = ReadRecordCount(platform, file, &recordCount); error != kNoError) {
    return error;
  }
  if (recordCount <= 0) return kNoError;
  scan.notes.recordsPromised = recordCount;

  int32_t total = recordCount;
  int32_t k = 0;  // records read, passed-over ones included
  // Blocks start at page-aligned offsets of the file and end on a record
  // boundary (their size is a multiple of both), so the system copies whole
  // pages into a page-aligned buffer; the first block begins with the header
  // record, which is passed over.
  const size_t blockBytes =
      std::min<size_t>(recordCount + size_t{1}, kRecordsPerBlock) * kFileRecordSize;
  // Too little memory for it throws, as any allocation of the run does.
  const std::unique_ptr<uint8_t[], AlignedDelete> storage(new (std::align_val_t{kBlockAlignment})
                                                              uint8_t[RoundUp(blockBytes)]);
  uint8_t* const block = storage.get();
  uint64_t offset = 0;
  size_t skipped = 1;  // the header record
  while (k < recordCount) {
    const size_t wanted = std::min<size_t>(recordCount - k, kRecordsPerBlock - skipped);
    const size_t bytes = (skipped + wanted) * kFileRecordSize;
    size_t got = 0;
    scan.listener.BeforeRead();
    if (DosError error = platform.ReadAt(file, offset, block, bytes, &got); error != kNoError) {
      return error;
    }
    // A record cut short is no record.
    const size_t whole = std::max(got / kFileRecordSize, skipped) - skipped;
    if (whole < wanted) total = k + static_cast<int32_t>(whole);
    const uint8_t* record = block + skipped * kFileRecordSize;
    for (size_t i = 0; i < whole; ++i, record += kFileRecordSize) {
      ++k;
      scan.notes.recordsPresent = k;
      scan.listener.BetweenRecords();
      ScanRecord(scan, record, k, total);
    }
    if (whole < wanted) break;
    offset += bytes;
    skipped = 0;
  }
  return kNoError;
}

}  // namespace

void AreaTables::Create(int areaCount) {
  const size_t entries = areaCount < 0 ? 0 : static_cast<size_t>(areaCount) + 1;
  totals.assign(entries, AreaTotals{});
  newestFile.assign(entries, FileSummary{});
  popularFile.assign(entries, FileSummary{});
}

FileRecord DecodeFileRecord(const uint8_t* record) {
  FileRecord r;
  r.recordMark = DecodeFixed32(record + kRecordMarkOffset);
  r.fileSize = DecodeSigned32(record + kFileSizeOffset);
  r.fileNameLength = record[kFileNameOffset];
  r.fileName = reinterpret_cast<const char*>(record + kFileNameOffset + 1);
  r.markByte = record[kMarkByteOffset];
  r.fileDate = HostDayNumber::FromStored(record + kFileDateOffset);
  r.tieBreakValue = DecodeSigned32(record + kTieBreakValueOffset);
  r.lastAccessDate = HostDayNumber::FromStored(record + kLastAccessDateOffset);
  r.descriptionLength = record[kDescriptionOffset];
  r.description = reinterpret_cast<const char*>(record + kDescriptionOffset + 1);
  r.flagWord = DecodeFixed16(record + kFlagWordOffset);
  r.downloadCount = DecodeSigned16(record + kDownloadCountOffset);
  r.areaNumber = DecodeSigned16(record + kAreaNumberOffset);
  return r;
}

std::string DatabasePath(std::string_view fileDbDirectory) {
  return std::string(fileDbDirectory) + std::string(kDatabaseFileName);
}

DosError ScanFileDatabase(Platform& platform, const HostInfo& info, const RunSettings& settings,
                          AreaTables& tables, GrandTotals& grand, ScanListener& listener,
                          ScanNotes* notes) {
  const std::string name = DatabasePath(info.fileDbDirectory);
  ScanNotes unused;
  Scan scan{settings, tables, grand, listener, notes ? *notes : unused, listener.FollowsRecords()};
  scan.notes = ScanNotes{};
  listener.BeforeRead();  // opening may wait as long as reading
  FileId file = 0;
  DosError error = TestPresence(platform, name);
  if (error == kNoError) error = platform.OpenRead(name, &file);
  if (error != kNoError) return error;

  OpenedFile database(platform, file);
  error = ScanRecords(platform, database.id(), scan);
  const DosError closeError = database.Close();
  return error != kNoError ? error : closeError;
}

}  // namespace korviden
