// The host BBS's file-area table FILEAREA.DAT: one 119-byte record per area,
// in area order, of which only the area name is read. Opened read-only and
// shared, so the BBS may change it meanwhile.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/platform.h"

namespace korviden {

/// The file's name in the BBS directory, also the name its errors report.
inline constexpr std::string_view kAreaFileName = "FILEAREA.DAT";
inline constexpr size_t kAreaRecordSize = 119;
inline constexpr size_t kAreaNameLength = 30;

/// The DOS name of FILEAREA.DAT in the BBS directory.
std::string AreaFilePath(std::string_view bbsDirectory);

/// The presence test: opens `bbsDirectory` + "FILEAREA.DAT" and closes it at
/// once. Any error means the file is not located.
DosError CheckAreaFile(Platform& platform, std::string_view bbsDirectory);

/// Opens the file for the area pass. Any error means the file is not located.
DosError OpenAreaFile(Platform& platform, std::string_view bbsDirectory, FileId* file);

/// Records read at once by the area pass, which asks for the areas in order.
inline constexpr size_t kAreaRecordsPerBlock = 64;

/// The records read last, kept so that the next areas' names need no read.
struct AreaNameBlock {
  std::array<uint8_t, kAreaRecordsPerBlock * kAreaRecordSize> data{};
  uint64_t offset = 0;  ///< where in the file data[0] was read from
  size_t bytes = 0;     ///< how many bytes came
  bool valid = false;
};

/// True when `block` holds the record of area `n`, so that reading its name
/// waits for no disk.
bool HoldsAreaName(const AreaNameBlock& block, int n);

/// Reads the name of area `n` (1 to 32767) from the record at (n - 1) * 119.
/// A record that lies wholly or partly beyond the end of the file gives the
/// name its bytes hold, an empty name when there are none (the file may be
/// shorter than the number of areas); only a failed read is an error. With
/// `block`, the record is taken from the records read with an earlier area's
/// when it was among them, and the records from n on are read at once
/// otherwise. With `whole`, it tells whether the file holds the whole
/// record.
DosError ReadAreaName(Platform& platform, FileId file, int n, std::string* name,
                      AreaNameBlock* block = nullptr, bool* whole = nullptr);

/// Closes the file after the area pass.
DosError CloseAreaFile(Platform& platform, FileId file);

}  // namespace korviden
