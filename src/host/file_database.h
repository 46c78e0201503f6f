// The host BBS's file database ALLFILES.DAT and the per-area tables gathered
// from it in one sequential pass: files and bytes per area and over the whole
// BBS, and per area the newest and the most-downloaded eligible file.
// Memory use is the tables only, whatever the size of the database.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/run_settings.h"
#include "host/host_day_number.h"
#include "host/host_info.h"
#include "platform/platform.h"

namespace korviden {

/// The file's name in the file-database directory, also the name its errors report.
inline constexpr std::string_view kDatabaseFileName = "ALLFILES.DAT";
inline constexpr size_t kFileRecordSize = 316;
inline constexpr size_t kFileNameLength = 12;
inline constexpr size_t kDescriptionLength = 75;
/// Records the scan reads with one call (the header record counts in the
/// first): 316 KiB, a whole number of pages, which stays in the processor's
/// cache while its records are taken. Larger blocks (948 KiB and 1,264 KiB,
/// the whole numbers of pages and records nearest 1 MiB) were measured no
/// faster on ext4 or tmpfs: the system's copy of the bytes costs the same.
inline constexpr size_t kRecordsPerBlock = 1024;

/// The copy of one file record kept per area. A summary that was never
/// filled is all zero bytes (its fileName[0] is 0).
struct FileSummary {
  int32_t fileSize = 0;
  char fileName[kFileNameLength] = {};  ///< valid characters, padded with blanks
  HostDayNumber fileDate;
  int32_t tieBreakValue = 0;
  HostDayNumber lastAccessDate;
  char description[kDescriptionLength] = {};  ///< valid characters, padded with blanks
  int16_t downloadCount = 0;
};

struct AreaTotals {
  double fileCount = 0;  ///< counted files
  double byteTotal = 0;  ///< sum of their sizes
  bool hasFiles = false;
};

struct GrandTotals {
  int32_t totalFiles = 0;
  double totalBytes = 0;
};

/// The per-area tables, indexed by area number 0 to N.
struct AreaTables {
  std::vector<AreaTotals> totals;
  std::vector<FileSummary> newestFile;
  std::vector<FileSummary> popularFile;

  /// Tables for areas 0 to `areaCount` (none when it is negative), zeroed.
  void Create(int areaCount);
  /// Number of entries (N + 1, or 0).
  size_t size() const { return totals.size(); }
};

/// Bytes the memory check reckons per area.
inline constexpr int32_t kBytesPerArea = 215;

/// The fields of one file record that the scan reads, decoded.
struct FileRecord {
  uint32_t recordMark = 0;
  int32_t fileSize = 0;
  uint8_t fileNameLength = 0;      ///< as stored; more than 12 counts as 12
  const char* fileName = nullptr;  ///< 12 characters in the record
  uint8_t markByte = 0;
  HostDayNumber fileDate;
  int32_t tieBreakValue = 0;
  HostDayNumber lastAccessDate;       ///< only copied
  uint8_t descriptionLength = 0;      ///< as stored; more than 75 counts as 75
  const char* description = nullptr;  ///< 75 characters in the record
  uint16_t flagWord = 0;
  int16_t downloadCount = 0;
  int16_t areaNumber = 0;
};

/// Decodes the fields of one 316-byte record; the text pointers point into it.
FileRecord DecodeFileRecord(const uint8_t* record);

/// What the scan tells as it goes; the default does nothing. BetweenRecords and
/// BeforeRead may end the run by throwing: the scan holds nothing then but
/// its open file, which it closes on the way out.
class ScanListener {
 public:
  virtual ~ScanListener() = default;
  /// Called between records: the place for the abort check.
  virtual void BetweenRecords() {}
  /// Called before the file is opened and before each read, either of
  /// which may wait for a slow disk: the place to show what is pending
  /// (as often as the listener thinks worth it).
  virtual void BeforeRead() {}
  /// Whether RecordCounted is wanted at all; asked once, before the first
  /// record, so that a scan nobody watches spends nothing on it.
  virtual bool FollowsRecords() const { return true; }
  /// A record that counts was read: record number k of `total`, and its
  /// 12-character name field. `total` is the header's record count until the
  /// end of the file shows fewer records; then it is the number present, so
  /// that the last record read is k == total.
  virtual void RecordCounted(int32_t k, int32_t total, std::string_view nameField) {
    (void)k, (void)total, (void)nameField;
  }
  /// The record just read is about to replace an area's newest or most
  /// popular file (called once for each of the two).
  virtual void SummaryReplaced(std::string_view nameField) { (void)nameField; }
};

/// What a scan found besides the tables, for warnings.
struct ScanNotes {
  int32_t recordsPromised = 0;    ///< the header's record count (0 when not positive)
  int32_t recordsPresent = 0;     ///< whole records the file held of those
  int32_t outOfRangeRecords = 0;  ///< counting records whose area lies outside 0 to N
};

/// The DOS name of ALLFILES.DAT in the file-database directory.
std::string DatabasePath(std::string_view fileDbDirectory);

/// Reads `info.fileDbDirectory` + "ALLFILES.DAT" from start to end into
/// `tables` (already created for N areas) and `grand`. Records whose area
/// number lies outside 0 to N take no part, in the totals neither. The scan
/// ends at the real end of the file when `recordCount` promises more records
/// than the file holds, and ignores a last record cut short; a file too
/// short to hold the record count is an empty database. Returns the error of
/// a failed open, read or close (a missing file is kFileNotFound); fills
/// `notes` when given.
DosError ScanFileDatabase(Platform& platform, const HostInfo& info, const RunSettings& settings,
                          AreaTables& tables, GrandTotals& grand, ScanListener& listener,
                          ScanNotes* notes = nullptr);

}  // namespace korviden
