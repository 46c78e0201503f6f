// The header writer, the number and the date formatting over arbitrary
// values. An input is read front to back (zeros once it runs dry):
//
//   area (2), area name (length byte + up to 30), totalFiles (4),
//   totalBytes, fileCount, byteTotal (a kind byte + bits each, any double),
//   date format (a selector byte: one of the eight names in a case pattern,
//   or a length byte and any text), titleFillChar (1), flags (1: 1 replace
//   descriptions, 2 popular file filled, 4 newest file filled, 8 fail
//   writes), replacementText (length byte + text), replacementList text
//   (length byte + text), the two summaries (their fields in order, 104
//   bytes each when filled), the write limit (2), then pairs of a number
//   (any double) and a width (1) and of a day number (2) to the end.
//
// Every header is held to its shape (6 lines, or 16 with the two files; 79
// columns each, ended by CR LF, written whole or not at all) and shows no
// control code that the input did not bring; its layout is pinned by
// header_writer_test and samples/pellmore-headers. Every number text and
// date text is held to its length and, where the value is defined, to its
// digits restated.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "config/area_list.h"
#include "fake_platform.h"
#include "fuzz_support.h"
#include "header/header_writer.h"
#include "header/host_date.h"
#include "header/number_format.h"

namespace {

using korviden::FileSummary;
using korviden_fuzz::ByteReader;

// TakeDateFormat picks from this table with selector % 8, so the modulus must follow the number of
// entries.
constexpr std::string_view kDateFormats[] = {"DD/MM/YY", "DD/MM/YYYY", "YY/DD/MM", "YYYY/DD/MM",
                                             "YY/MM/DD", "YYYY/MM/DD", "MM/DD/YY", "MM/DD/YYYY"};

// Only ASCII letters change. Bytes above 127, such as accented letters in an area name, pass
// through untouched.
std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// --- Numbers -----------------------------------------------------------------

bool IsWhole(double value) {
  // NaN and the infinities are ruled out first, as they have no digits to restate.
  return std::isfinite(value) && value == std::trunc(value);
}

// Pads the digits on the left to the width, inserts the commas, then keeps the last width
// characters. For 1234567 at width 10 the padded text grows to 12 characters with its two commas,
// and the cut leaves " 1,234,567". The width must be above 0.
std::string ExpectedNumber(double value, int width) {
  // The largest double prints as 309 digits, so the buffer holds any finite value.
  char digits[400];
  std::snprintf(digits, sizeof digits, "%.0f", std::fabs(value));
  std::string s = digits;
  while (static_cast<int>(s.size()) < width) s.insert(0, " ");
  // The digits come from the absolute value but these tests use the signed one, so -1234 gets
  // neither sign nor comma. Positions count from the end and include the commas already placed: 7
  // is six digits and one comma, 11 is nine digits and two.
  if (value >= 1e3 && width > 4) s.insert(s.size() - 3, ",");
  if (value >= 1e6 && width > 8) s.insert(s.size() - 7, ",");
  if (value >= 1e9 && width > 12) s.insert(s.size() - 11, ",");
  // A number too long for its field loses its leading digits: 12345 at width 4 gives "2345".
  return s.substr(s.size() - static_cast<size_t>(width));
}

// Length and character set are held for any value, but the digits only for whole ones. A width of
// 0 or less must give an empty text.
void CheckNumber(double value, int width) {
  const std::string text = korviden::FormatNumber(value, width);
  FUZZ_CHECK(text.size() == static_cast<size_t>(std::max(width, 0)));
  FUZZ_CHECK(text.find_first_not_of(" ,0123456789") == std::string::npos);
  if (width > 0 && IsWhole(value)) FUZZ_CHECK(text == ExpectedNumber(value, width));
}

// --- Dates -------------------------------------------------------------------

bool IsLeap(int year) {
  // Two-byte day numbers reach into 2079, so the year 2000 is in range and is leap by the rule of
  // 400.
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// Day numbers from 1 January 1980 on (and 0, which stands for that day).
std::string ExpectedDate(const uint8_t day[2], std::string_view format) {
  int32_t n = day[0] + 256 * day[1];
  if (n == 0) n = 29220;
  // After this n is the day of the year counted from 1 in 1980: 29220 becomes 1, and 29585 becomes
  // 366, which is 31 December as 1980 is leap. The next day, 29586, gives 367 and moves on to day
  // 1 of 1981.
  n -= 29219;
  int year = 1980;
  while (n > (IsLeap(year) ? 366 : 365)) n -= IsLeap(year) ? 366 : 365, ++year;
  static constexpr int kLengths[] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  int month = 1;
  // The bool adds one day to February in a leap year. The test and the subtraction must use the
  // same length, or n would drift from the month.
  while (month < 12 && n > kLengths[month] + (month == 2 && IsLeap(year))) {
    n -= kLengths[month] + (month == 2 && IsLeap(year));
    ++month;
  }
  char yyyy[8], mm[4], dd[4];
  std::snprintf(yyyy, sizeof yyyy, "%04d", year);
  std::snprintf(mm, sizeof mm, "%02d", month);
  std::snprintf(dd, sizeof dd, "%02d", n);
  const std::string y4 = yyyy, y2 = y4.substr(2), m = mm, d = dd;
  // The format is matched without regard to case. The two forms that start with the day are
  // written with hyphens although their names have slashes, and an unknown name gives an empty
  // text.
  const std::string name = Upper(format);
  if (name == "DD/MM/YY") return d + "-" + m + "-" + y2;
  if (name == "DD/MM/YYYY") return d + "-" + m + "-" + y4;
  if (name == "YY/DD/MM") return y2 + "/" + d + "/" + m;
  if (name == "YYYY/DD/MM") return y4 + "/" + d + "/" + m;
  if (name == "YY/MM/DD") return y2 + "/" + m + "/" + d;
  if (name == "YYYY/MM/DD") return y4 + "/" + m + "/" + d;
  if (name == "MM/DD/YY") return m + "/" + d + "/" + y2;
  if (name == "MM/DD/YYYY") return m + "/" + d + "/" + y4;
  return "";
}

void CheckDate(korviden::HostDayNumber dayNumber, std::string_view format) {
  const uint8_t day[2] = {static_cast<uint8_t>(dayNumber.days & 0xFF),
                          static_cast<uint8_t>(dayNumber.days >> 8)};
  const std::string text = korviden::FormatHostDate(dayNumber, format);
  const std::string name = Upper(format);
  size_t size = 0;
  for (const std::string_view known : kDateFormats) {
    if (name == known) size = known.size();
  }
  FUZZ_CHECK(text.size() == size);
  const int n = day[0] + 256 * day[1];
  if (n == 0 || n >= 29220) FUZZ_CHECK(text == ExpectedDate(day, format));
}

// --- Headers -----------------------------------------------------------------

// Codes that would break the lines of a header file.
bool BreaksLines(char c) {
  return c == '\0' || c == '\r' || c == '\n' || c == '\x1A';
}

// Code page 437's printable bytes, as text files show them: all but the
// control codes.
bool IsPrintable(char c) {
  const auto byte = static_cast<uint8_t>(c);
  return byte >= 0x20 && byte != 0x7F;
}

// The bytes of the texts a header may show: only these may stand in it
// outside the printable set.
std::array<bool, 256> TextBytes(const korviden::HeaderInput& input,
                                const korviden::RunSettings& settings) {
  std::array<bool, 256> seen{};
  auto note = [&seen](std::string_view text) {
    for (const char c : text) seen[static_cast<uint8_t>(c)] = true;
  };
  note(input.areaName);
  note(input.dateFormat);
  note({&settings.titleFillChar, 1});
  note(settings.replacementText);
  for (const FileSummary* file : {input.popularFile, input.newestFile}) {
    note({file->fileName, sizeof file->fileName});
    note({file->description, sizeof file->description});
  }
  return seen;
}

void TakeSummary(ByteReader& input, FileSummary& file) {
  file.fileSize = input.Take<int32_t>();
  input.TakeInto(file.fileName, sizeof file.fileName);
  uint8_t day[2];
  input.TakeInto(day, sizeof day);
  file.fileDate = korviden::HostDayNumber::FromStored(day);
  file.tieBreakValue = input.Take<int32_t>();
  input.TakeInto(day, sizeof day);
  file.lastAccessDate = korviden::HostDayNumber::FromStored(day);
  input.TakeInto(file.description, sizeof file.description);
  file.downloadCount = input.Take<int16_t>();
}

std::string TakeDateFormat(ByteReader& input) {
  const uint8_t selector = input.Take<uint8_t>();
  // Selectors from 200 up take free text, which is how unknown and overlong formats are reached.
  if (selector >= 200) return std::string(input.TakeText(45));
  std::string name(kDateFormats[selector % 8]);
  const uint8_t lowered = input.Take<uint8_t>();
  for (size_t i = 0; i < name.size(); ++i) {
    // Each bit lowers one letter, and bits that fall on a slash do nothing. In the ten-character
    // names the last two letters share bits 0 and 1 with the first two.
    if ((lowered >> (i % 8) & 1) && name[i] >= 'A' && name[i] <= 'Z') name[i] += 'a' - 'A';
  }
  return name;
}

void CheckHeader(const korviden::HeaderInput& input, const korviden::RunSettings& settings,
                 bool failWrites, uint16_t writeLimit) {
  const std::vector<std::string> lines = korviden::ComposeAreaHeader(input, settings);
  FUZZ_CHECK(lines.size() == (input.popularFile->fileName[0] == '\0' ? 6u : 16u));
  const std::array<bool, 256> brought = TextBytes(input, settings);
  std::string bytes;
  for (const std::string& line : lines) {
    FUZZ_CHECK(line.size() == 79);
    FUZZ_CHECK(std::none_of(line.begin(), line.end(), BreaksLines));
    for (const char c : line) FUZZ_CHECK(IsPrintable(c) || brought[static_cast<uint8_t>(c)]);
    bytes += line + "\r\n";
  }

  korviden::FakePlatform platform;
  const std::string fileName = std::to_string(input.area) + ".HDR";
  const std::string temporaryName = korviden::TemporaryHeaderName(fileName);
  if (failWrites) platform.FailWriteBeyond(temporaryName, writeLimit, korviden::kDiskFull);
  int steps = 0;
  const korviden::DosError error =
      korviden::WriteAreaHeader(platform, input, fileName, settings, [&steps] { ++steps; });
  FUZZ_CHECK(platform.OpenFileCount() == 0);
  FUZZ_CHECK(!platform.FileExists(temporaryName));
  const std::string written = platform.FileBytes(fileName);
  if (failWrites && writeLimit < bytes.size()) {
    // Whole or absent: a header that could not be written whole is not there.
    FUZZ_CHECK(error == korviden::kDiskFull);
    FUZZ_CHECK(!platform.FileExists(fileName));
  } else {
    FUZZ_CHECK(error == korviden::kNoError);
    FUZZ_CHECK(written == bytes);
    FUZZ_CHECK(written.size() == 81 * lines.size());
    // One step between each two lines, and one once the file is closed.
    FUZZ_CHECK(steps == static_cast<int>(lines.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ByteReader input(data, size);
  korviden::HeaderInput header;
  header.area = input.Take<int16_t>();
  const std::string areaName(input.TakeText(30));
  header.areaName = areaName;
  header.totalFiles = input.Take<int32_t>();
  header.totalBytes = input.TakeDouble();
  korviden::AreaTotals totals;
  totals.fileCount = input.TakeDouble();
  totals.byteTotal = input.TakeDouble();
  totals.hasFiles = true;
  header.totals = &totals;
  const std::string dateFormat = TakeDateFormat(input);
  header.dateFormat = dateFormat;

  korviden::RunSettings settings;
  settings.titleFillChar = input.Take<char>();
  const uint8_t flags = input.Take<uint8_t>();
  settings.replaceDescriptions = (flags & 1) != 0;
  settings.replacementText = input.TakeText(255);
  settings.replacementList =
      korviden::ParseAreaList(input.TakeText(40), korviden::kAreaListMaximum);
  FileSummary popular, newest;
  if (flags & 2) TakeSummary(input, popular);
  if (flags & 4) TakeSummary(input, newest);
  header.popularFile = &popular;
  header.newestFile = &newest;
  const uint16_t writeLimit = input.Take<uint16_t>();

  CheckHeader(header, settings, (flags & 8) != 0, writeLimit);

  for (const double value : {header.totalBytes, totals.fileCount, totals.byteTotal}) {
    for (int width = -5; width <= 20; ++width) CheckNumber(value, width);
  }
  for (int i = 0; i < 64 && !input.AtEnd(); ++i) {
    const double value = input.TakeDouble();
    CheckNumber(value, input.Take<int8_t>() % 26);
    uint8_t day[2];
    input.TakeInto(day, 2);
    CheckDate(korviden::HostDayNumber::FromStored(day), dateFormat);
  }
  for (const FileSummary* file : {&popular, &newest}) {
    CheckDate(file->fileDate, dateFormat);
    CheckDate(file->lastAccessDate, dateFormat);
  }
  return 0;
}
