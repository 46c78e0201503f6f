// The three host files over arbitrary bytes. An input is a 13-byte head
// followed by the files:
//
//   offset  size  meaning
//   0       1     flags: 1 allowMarkedFiles, 2 allowFlaggedFiles, 4 take N
//                 from the head rather than from MAKEWILD.DAT, 8 let N be
//                 above 256, 16 make reads of ALLFILES.DAT fail
//   1       2     N (signed)
//   3       2     length of MAKEWILD.DAT
//   5       2     length of FILEAREA.DAT
//   7       2     one more area number whose name is read
//   9       4     offset from which reads of ALLFILES.DAT fail (flag 16)
//   13            MAKEWILD.DAT, FILEAREA.DAT, then ALLFILES.DAT to the end
//
// Each reader is held to a plain restatement of the record layouts; the
// scan's tables are then turned into header lines as the area pass would.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fake_platform.h"
#include "fuzz_support.h"
#include "header/header_writer.h"
#include "host/area_records.h"
#include "host/file_database.h"
#include "host/host_info.h"

namespace {

using korviden::AreaTables;
using korviden::FileSummary;
using korviden::GrandTotals;
using korviden::HostInfo;
using korviden::kNoError;

constexpr std::string_view kBbsDirectory = "C:\\BBS\\";
constexpr std::string_view kFileDbDirectory = "C:\\BBS\\FILEDB\\";
// The file header takes the place of record 0, so record k starts at 316 * k.
constexpr size_t kFileRecord = 316;

// The cast keeps a byte such as 0xFF from widening to -1 where char is signed. No bounds are
// checked here or in U16 and U32: the caller makes sure the bytes are there.
uint8_t U8(std::string_view bytes, size_t at) {
  return static_cast<uint8_t>(bytes[at]);
}
// Low byte first: 34 12 reads as 0x1234.
uint16_t U16(std::string_view bytes, size_t at) {
  return static_cast<uint16_t>(U8(bytes, at) | (U8(bytes, at + 1) << 8));
}
// The high half is widened before the shift, because a uint16_t would be promoted to int and
// 0x8000 << 16 does not fit one.
uint32_t U32(std::string_view bytes, size_t at) {
  return U16(bytes, at) | (static_cast<uint32_t>(U16(bytes, at + 2)) << 16);
}
// A length byte, then the characters. A length above the field's width is cut to it: 200 in a
// field of 40 gives 40 characters.
std::string Text(std::string_view bytes, size_t at, size_t width) {
  return std::string(bytes.substr(at + 1, std::min<size_t>(U8(bytes, at), width)));
}

// The area count is set to 12345 first, so that a read that fails can be shown to leave it alone.
// The limit of 1156 bytes is the end of the last field checked: the length byte at 1115 and 40
// characters after it.
HostInfo CheckHostInfo(std::string_view makeWild) {
  korviden::FakePlatform platform;
  platform.AddFile("C:\\BBS\\MAKEWILD.DAT", makeWild);
  HostInfo info;
  info.areaCount = 12345;
  const korviden::HostStatus status = korviden::ReadHostInfo(platform, kBbsDirectory, &info);
  FUZZ_CHECK(platform.OpenFileCount() == 0);
  if (makeWild.size() < 1156) {
    FUZZ_CHECK(status.failure == korviden::HostFailure::kAccess);
    FUZZ_CHECK(status.error == korviden::kReadPastEnd);
    FUZZ_CHECK(info.areaCount == 12345);
    return info;
  }
  FUZZ_CHECK(status.ok() && status.error == kNoError);
  FUZZ_CHECK(info.fileDbDirectory == Text(makeWild, 130, 67));
  FUZZ_CHECK(info.nodeNumber == U8(makeWild, 1103));
  // The count is signed, so FF FF gives -1 and the tables made from it later are empty.
  FUZZ_CHECK(info.areaCount == static_cast<int16_t>(U16(makeWild, 1105)));
  FUZZ_CHECK(info.dateFormat == Text(makeWild, 1115, 40));
  return info;
}

// The name of area n: what the file holds of its record, at most 30
// characters, however short the file is.
std::string ExpectedAreaName(std::string_view fileArea, int n) {
  // Areas count from 1, so n must be at least 1: area 1 starts at 0, area 2 at 119.
  const size_t offset = static_cast<size_t>(n - 1) * 119;
  if (offset >= fileArea.size()) return "";
  // The test above keeps this subtraction from wrapping. With 125 bytes and n = 2, the offset is
  // 119 and 5 characters are present, so a length byte of 20 still gives 5.
  const size_t present = std::min<size_t>(fileArea.size() - offset - 1, 30);
  return std::string(fileArea.substr(offset + 1, std::min<size_t>(U8(fileArea, offset), present)));
}

// Keeps the open file together with the platform it was opened on, so that one opening serves all
// the name reads of an input.
struct AreaFile {
  korviden::FakePlatform platform;
  korviden::FileId file = 0;
};

// The name starts as "stale" to show that the reader replaces it even for an area past the end,
// where the result is an empty name and no error.
std::string CheckedAreaName(AreaFile& areas, std::string_view fileArea, int n) {
  std::string name = "stale";
  FUZZ_CHECK(korviden::ReadAreaName(areas.platform, areas.file, n, &name) == kNoError);
  FUZZ_CHECK(name == ExpectedAreaName(fileArea, n));
  return name;
}

// The three counters are held against the listener's: counted and replaced against those of the
// same name, read against steps.
struct Expected {
  AreaTables tables;
  GrandTotals grand;
  int32_t counted = 0;
  int32_t replaced = 0;
  int32_t read = 0;
};

// Both texts are blanked before the copy, so a short one is padded: "A.ZIP" becomes 5 characters
// and 7 blanks. The record must be a whole one, as the offsets go up to 159.
void Fill(std::string_view record, FileSummary& summary) {
  summary.fileSize = static_cast<int32_t>(U32(record, 4));
  const size_t nameLength = std::min<size_t>(U8(record, 8), 12);
  std::memset(summary.fileName, ' ', sizeof summary.fileName);
  std::memcpy(summary.fileName, record.data() + 9, nameLength);
  summary.fileDate = korviden::HostDayNumber{U16(record, 36)};
  summary.tieBreakValue = static_cast<int32_t>(U32(record, 38));
  summary.lastAccessDate = korviden::HostDayNumber{U16(record, 42)};
  const size_t descriptionLength = std::min<size_t>(U8(record, 78), 75);
  std::memset(summary.description, ' ', sizeof summary.description);
  std::memcpy(summary.description, record.data() + 79, descriptionLength);
  summary.downloadCount = static_cast<int16_t>(U16(record, 158));
}

// The scan restated: records from offset 316 on, as many as the header
// promises and the file holds whole; areas outside 0 to N take no part.
void ExpectedScan(std::string_view allFiles, int n, bool allowMarked, bool allowFlagged,
                  Expected& e) {
  e.tables.Create(n);
  // A file too short to hold the count promises nothing, and a negative count leaves the loop
  // without a turn.
  const int32_t promised = allFiles.size() >= 12 ? static_cast<int32_t>(U32(allFiles, 8)) : 0;
  for (int32_t k = 1; k <= promised; ++k) {
    const size_t offset = kFileRecord * static_cast<size_t>(k);
    // A record cut short ends the scan: in a file of 700 bytes record 1 ends at 632, record 2
    // would end at 948 and is not read.
    if (offset + kFileRecord > allFiles.size()) break;
    // Counted before the tests below, so records that are then skipped are still in read.
    ++e.read;
    const std::string_view record = allFiles.substr(offset, kFileRecord);
    if (U32(record, 0) != 0) continue;
    const int16_t area = static_cast<int16_t>(U16(record, 162));
    // This also guards the table index, as the tables hold areas 0 to n. With a negative n no area
    // passes.
    if (area < 0 || area > n) continue;
    ++e.counted;
    korviden::AreaTotals& totals = e.tables.totals[area];
    const int32_t size = static_cast<int32_t>(U32(record, 4));
    totals.fileCount += 1;
    totals.byteTotal += size;
    totals.hasFiles = true;
    e.grand.totalFiles = static_cast<int32_t>(static_cast<uint32_t>(e.grand.totalFiles) + 1u);
    e.grand.totalBytes += size;
    // Marked and flagged files are already in the totals by now; they are only kept out of the two
    // summaries. An area can therefore have files and still no newest or popular one.
    if (U8(record, 21) != 0 && !allowMarked) continue;
    if ((U16(record, 156) & 0x40) != 0 && !allowFlagged) continue;
    FileSummary& newest = e.tables.newestFile[area];
    const uint16_t date = U16(record, 36);
    const uint16_t newestDate = newest.fileDate.days;
    // The later date wins, then the higher tie-break value. On a full tie the later record
    // replaces the earlier one, so the order of the file matters.
    if (date > newestDate ||
        (date == newestDate && newest.tieBreakValue <= static_cast<int32_t>(U32(record, 38)))) {
      Fill(record, newest);
      ++e.replaced;
    }
    FileSummary& popular = e.tables.popularFile[area];
    // Equal counts also go to the later record: of 5, 9 and 9 the third stays. One record can
    // replace both summaries and so add 2 to replaced.
    if (popular.downloadCount <= static_cast<int16_t>(U16(record, 158))) {
      Fill(record, popular);
      ++e.replaced;
    }
  }
}

// Compared field by field, so that padding in the struct cannot matter. The texts are compared
// over their full width, blanks included.
bool SameSummary(const FileSummary& a, const FileSummary& b) {
  return a.fileSize == b.fileSize && std::memcmp(a.fileName, b.fileName, 12) == 0 &&
         a.fileDate == b.fileDate && a.tieBreakValue == b.tieBreakValue &&
         a.lastAccessDate == b.lastAccessDate &&
         std::memcmp(a.description, b.description, 75) == 0 && a.downloadCount == b.downloadCount;
}

class CountingListener : public korviden::ScanListener {
 public:
  void BetweenRecords() override { ++steps; }
  void RecordCounted(int32_t k, int32_t total, std::string_view nameField) override {
    // Record numbers must rise but may leave gaps, since skipped records are not reported. lastK
    // starts at 0 so that record 1 passes.
    FUZZ_CHECK(k > lastK && k >= 1 && k <= total);
    FUZZ_CHECK(nameField.size() == 12);
    lastK = k;
    ++counted;
  }
  void SummaryReplaced(std::string_view nameField) override {
    FUZZ_CHECK(nameField.size() == 12);
    ++replaced;
  }
  int32_t steps = 0, counted = 0, replaced = 0, lastK = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korviden_fuzz::ByteReader input(data, size);
  const uint8_t flags = input.Take<uint8_t>();
  int n = input.Take<int16_t>();
  const uint16_t makeWildLength = input.Take<uint16_t>();
  const uint16_t fileAreaLength = input.Take<uint16_t>();
  // Area numbers start at 1, so 0 becomes 1, and 65535 becomes 32767.
  const int probe = std::clamp<int>(input.Take<uint16_t>(), 1, 32767);
  const uint32_t failOffset = input.Take<uint32_t>();
  const std::string_view makeWild = input.TakeBytes(makeWildLength);
  const std::string_view fileArea = input.TakeBytes(fileAreaLength);
  const std::string_view allFiles = input.Rest();

  const HostInfo info = CheckHostInfo(makeWild);
  // With a short MAKEWILD.DAT the count is still the mark 12345, so N from the head is kept.
  if ((flags & 4) == 0 && makeWild.size() >= 1156) n = info.areaCount;
  // The remainder keeps its sign: 300 gives 43 and -300 gives -43, so negative counts are still
  // tried.
  if ((flags & 8) == 0) n %= 257;  // big tables are slow to make, and no more telling

  // FILEAREA.DAT: the first records, the last, the ones past the end.
  AreaFile areas;
  areas.platform.AddFile("C:\\BBS\\FILEAREA.DAT", fileArea);
  FUZZ_CHECK(korviden::CheckAreaFile(areas.platform, kBbsDirectory) == kNoError);
  FUZZ_CHECK(korviden::OpenAreaFile(areas.platform, kBbsDirectory, &areas.file) == kNoError);
  const int records = static_cast<int>(fileArea.size() / 119);
  // Record records + 1 may be there in part, records + 2 lies wholly past the end. An empty file
  // makes records 0, which the test below leaves out.
  for (const int area : {1, 2, 3, records, records + 1, records + 2, probe, 32767}) {
    if (area >= 1) CheckedAreaName(areas, fileArea, area);
  }

  // ALLFILES.DAT against the scan restated.
  korviden::FakePlatform platform;
  platform.AddFile("C:\\BBS\\FILEDB\\ALLFILES.DAT", allFiles);
  const bool failReads = (flags & 16) != 0;
  if (failReads)
    platform.FailReadAt("C:\\BBS\\FILEDB\\ALLFILES.DAT", failOffset, korviden::kDeviceIoError);
  HostInfo scanInfo;
  // The scan gets the fixed directory the file was added under, not the one MAKEWILD.DAT names,
  // which can be any text.
  scanInfo.fileDbDirectory = kFileDbDirectory;
  scanInfo.areaCount = static_cast<int16_t>(n);
  korviden::RunSettings settings;
  settings.allowMarkedFiles = (flags & 1) != 0;
  settings.allowFlaggedFiles = (flags & 2) != 0;
  AreaTables tables;
  tables.Create(n);
  // Area 0 has an entry too, so n = 0 makes one and a negative n none.
  FUZZ_CHECK(tables.size() == (n < 0 ? 0 : static_cast<size_t>(n) + 1));
  FUZZ_CHECK(tables.newestFile.size() == tables.size() &&
             tables.popularFile.size() == tables.size());
  GrandTotals grand;
  CountingListener listener;
  const korviden::DosError error =
      korviden::ScanFileDatabase(platform, scanInfo, settings, tables, grand, listener);
  FUZZ_CHECK(platform.OpenFileCount() == 0);
  // The failing offset may lie where the scan never reads, so success is allowed and then checked
  // in full. After an error the tables may be half filled, so nothing is compared.
  if (failReads) {
    FUZZ_CHECK(error == kNoError || error == korviden::kDeviceIoError);
    if (error != kNoError) return 0;
  }
  FUZZ_CHECK(error == kNoError);

  Expected expected;
  ExpectedScan(allFiles, n, settings.allowMarkedFiles, settings.allowFlaggedFiles, expected);
  FUZZ_CHECK(listener.steps == expected.read);
  FUZZ_CHECK(listener.counted == expected.counted);
  FUZZ_CHECK(listener.replaced == expected.replaced);
  FUZZ_CHECK(grand.totalFiles == expected.grand.totalFiles);
  FUZZ_CHECK(grand.totalBytes == expected.grand.totalBytes);
  FUZZ_CHECK(tables.size() == expected.tables.size());
  for (size_t area = 0; area < tables.size(); ++area) {
    FUZZ_CHECK(tables.totals[area].fileCount == expected.tables.totals[area].fileCount);
    // Sums of 32-bit sizes stay exact in a double up to 2^53, so plain equality will do.
    FUZZ_CHECK(tables.totals[area].byteTotal == expected.tables.totals[area].byteTotal);
    FUZZ_CHECK(tables.totals[area].hasFiles == expected.tables.totals[area].hasFiles);
    FUZZ_CHECK(SameSummary(tables.newestFile[area], expected.tables.newestFile[area]));
    FUZZ_CHECK(SameSummary(tables.popularFile[area], expected.tables.popularFile[area]));
  }

  // The area pass over the first areas with files.
  for (int area = 1; area < static_cast<int>(tables.size()) && area <= 16; ++area) {
    if (!tables.totals[area].hasFiles) continue;
    const std::string name = CheckedAreaName(areas, fileArea, area);
    korviden::HeaderInput header;
    header.area = static_cast<int16_t>(area);
    header.areaName = name;
    header.totalFiles = grand.totalFiles;
    header.totalBytes = grand.totalBytes;
    header.dateFormat = info.dateFormat;
    // These point into the tables, which must keep their size until the lines are composed.
    header.totals = &tables.totals[area];
    header.popularFile = &tables.popularFile[area];
    header.newestFile = &tables.newestFile[area];
    const std::vector<std::string> lines = korviden::ComposeAreaHeader(header, settings);
    // A popular name that begins with NUL stands for no file and gives the short header.
    FUZZ_CHECK(lines.size() == (tables.popularFile[area].fileName[0] == '\0' ? 6u : 16u));
    for (const std::string& line : lines) {
      FUZZ_CHECK(line.size() == 79);
      // The length of 4 is needed: without it the leading NUL would end the set and nothing would
      // be searched for.
      FUZZ_CHECK(line.find_first_of(std::string("\0\r\n\x1A", 4)) == std::string::npos);
    }
  }
  // Closed only now, because the area pass above still reads names through this file.
  FUZZ_CHECK(korviden::CloseAreaFile(areas.platform, areas.file) == kNoError);
  return 0;
}
