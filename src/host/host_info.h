// The host BBS's configuration record MAKEWILD.DAT: where the file database
// lives, how many file areas there are, the node number and the date layout.
// Read once, never written; opened read-only so the running BBS keeps it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_file.h"
#include "platform/platform.h"

namespace korviden {

struct HostInfo {
  std::string fileDbDirectory;  ///< 0 to 67 characters, used as a prefix as stored
  int16_t nodeNumber = 0;       ///< 0 to 255 as read
  int16_t areaCount = 0;        ///< N, the number of file areas; may be zero or negative
  std::string dateFormat;       ///< 0 to 40 characters, such as "DD/MM/YY"
};

/// The file's name in the BBS directory, also the name its errors report.
inline constexpr std::string_view kHostInfoFileName = "MAKEWILD.DAT";

/// Size of MAKEWILD.DAT that holds every field read (its last used byte is 1155).
inline constexpr size_t kHostRecordSize = 1156;

/// The DOS name of MAKEWILD.DAT in the BBS directory.
std::string HostInfoPath(std::string_view bbsDirectory);

/// Decodes the four fields from the first 1156 bytes of MAKEWILD.DAT.
HostInfo DecodeHostInfo(const uint8_t* record);

/// Reads `bbsDirectory` + "MAKEWILD.DAT" into `info`. A file shorter than
/// 1156 bytes is an access failure (kReadPastEnd).
HostStatus ReadHostInfo(Platform& platform, std::string_view bbsDirectory, HostInfo* info);

}  // namespace korviden
