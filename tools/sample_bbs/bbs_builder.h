// Builds a host BBS's files (MAKEWILD.DAT, FILEAREA.DAT, ALLFILES.DAT) and a
// file-list generator configuration file from a plain description, either
// given as a record in code (tests) or read from a short readable text
// (the sample_bbs command). The encoders write the byte layouts the program
// reads; nothing here reads them back.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sample_bbs {

/// One file record of ALLFILES.DAT.
struct File {
  std::string name;  ///< stored with its length byte; more than 12 is kept in the byte
  std::optional<uint8_t> nameLength;  ///< overrides the length byte when set
  int32_t size = 0;
  int16_t area = 1;
  uint16_t date = 0;  ///< host day number (days since 31 December 1899)
  int32_t tieBreak = 0;
  uint16_t lastAccess = 0;  ///< host day number
  std::string description;
  std::optional<uint8_t> descriptionLength;  ///< overrides the length byte when set
  int16_t downloads = 0;
  uint8_t mark = 0;         ///< markByte
  uint16_t flags = 0;       ///< flagWord (0x40 = flagged)
  uint32_t recordMark = 0;  ///< not 0: the record is passed over
};

/// The settings written into the 22 lines of the configuration file.
struct Config {
  std::string bbsDirectory;          ///< line 1; empty: the BBS's own directory
  std::string fillChar = "=";        ///< line 6 (its first character counts)
  std::string selection = "ALL";     ///< line 7 as written, e.g. "INCLUDE 1-5,7"
  bool allowMarked = false;          ///< line 16
  bool allowFlagged = false;         ///< line 17
  bool replaceDescriptions = false;  ///< line 20
  std::string replacementText;       ///< line 21
  std::string replacementList;       ///< line 22
};

/// Pseudo-random files for big databases. They are made one at a time while
/// ALLFILES.DAT is written, so a million of them cost no memory; the same
/// seed always gives the same files.
struct Generator {
  int32_t files = 0;  ///< records made, after the listed files
  int16_t areas = 1;  ///< spread over areas 1 to this; unnamed ones get made-up names
  uint32_t seed = 1;
};

struct Bbs {
  std::string bbsDirectory = "C:\\BBS\\";             ///< where MAKEWILD.DAT and FILEAREA.DAT lie
  std::string fileDbDirectory = "C:\\BBS\\FILEDB\\";  ///< stored in MAKEWILD.DAT as is
  uint8_t nodeNumber = 1;
  std::optional<int16_t> areaCount;  ///< default: the number of area names
  std::string dateFormat = "MM/DD/YY";
  std::vector<std::string> areaNames;  ///< FILEAREA.DAT, area 1 first
  std::vector<File> files;
  std::optional<int32_t> recordCount;  ///< default: the number of files
  Config config;
  std::optional<Generator> generate;
};

/// Where a DOS name of the sample BBS lands on disk: its drive is `outDir`,
/// its "\" and "/" separate directories below it.
std::filesystem::path HostPath(const std::filesystem::path& outDir, std::string_view dosName);

/// Day number of a calendar date (1 January 1980 is 29220).
uint16_t DayNumber(int year, int month, int day);

/// File `index` (from 0) of the generated ones.
File GeneratedFile(const Generator& generator, int32_t index);
/// Records of ALLFILES.DAT: the listed files and the generated ones.
int64_t FileCount(const Bbs& bbs);
/// Records of FILEAREA.DAT: the named areas, or the generated ones when more.
int32_t AreaRecordCount(const Bbs& bbs);
/// The area count stored in MAKEWILD.DAT.
int16_t AreaCount(const Bbs& bbs);
/// The name of area `n` (from 1): as listed, or made up for a generated area.
std::string AreaName(const Bbs& bbs, int32_t n);

std::string EncodeMakeWild(const Bbs& bbs);      ///< 1156 bytes, the rest zero
std::string EncodeFileRecord(const File& file);  ///< 316 bytes
std::string EncodeFileArea(const Bbs& bbs);      ///< 119 bytes per area name
std::string EncodeAllFiles(const Bbs& bbs);      ///< 316-byte header, then 316 per file
/// The bytes of EncodeAllFiles handed to `write` in pieces of at most 64 KiB,
/// for databases too big to hold in memory.
void WriteAllFiles(const Bbs& bbs, const std::function<void(std::string_view)>& write);
/// The 22 configuration lines for `bbs` (line 1 defaults to bbs.bbsDirectory).
std::vector<std::string> ConfigLines(const Bbs& bbs);
/// Lines joined with CR LF after each.
std::string EncodeConfig(const std::vector<std::string>& lines);

/// Reads a readable description (its format is described in sample_bbs_main.cpp).
/// Returns false and sets `error` (with the line number) on a malformed text.
bool ParseDescription(std::string_view text, Bbs* bbs, std::string* error);

}  // namespace sample_bbs
