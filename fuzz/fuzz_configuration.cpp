// The configuration file over arbitrary bytes (the whole input is the file):
// what ReadConfiguration makes of it against a plain restatement of the
// line rules, the same file with its first line end moved onto the edge of
// the reader's 64 KiB blocks, and the area lists it holds, parsed and tested
// with area numbers taken from their own items.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "config/area_list.h"
#include "config/run_settings.h"
#include "fake_platform.h"
#include "fuzz_support.h"

namespace {

using korviden::AreaList;
using korviden::RunSettings;
using korviden::SelectionMode;

constexpr size_t kReaderBlock = 64 * 1024;

// Lines end at CR LF, a lone CR or a lone LF; Ctrl-Z ends the text; text
// after the last line end is a line, an empty remainder is none.
std::vector<std::string> ExpectedLines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\x1a') break;
    if (c == '\r' || c == '\n') {
      lines.push_back(line);
      line.clear();
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      continue;
    }
    line += c;
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

char Capital(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsYes(std::string_view line) {
  const std::string_view text = WithoutLeadingBlanks(line);
  return !text.empty() && Capital(text.front()) == 'Y';
}

// The items are the longest runs of characters that are neither blank,
// comma nor semicolon, in order; the list keeps the first `maximum`.
AreaList ExpectedList(std::string_view text, int maximum) {
  static const std::regex kItem("[^ ,;]+");
  const std::string line(text);
  AreaList list;
  for (auto item = std::sregex_iterator(line.begin(), line.end(), kItem);
       item != std::sregex_iterator() && static_cast<int>(list.items.size()) < maximum; ++item) {
    list.items.push_back(item->str());
  }
  return list;
}

// The settings the first 22 lines give, or false when there are fewer.
bool ExpectedSettings(std::string_view text, RunSettings& settings) {
  const std::vector<std::string> lines = ExpectedLines(text);
  if (lines.size() < 22) return false;
  std::string_view directory = WithoutLeadingBlanks(lines[0]);
  while (!directory.empty() && directory.back() == ' ') directory.remove_suffix(1);
  settings.bbsDirectory = directory;
  if (directory.empty() || directory.back() != '\\') settings.bbsDirectory += '\\';
  settings.titleFillChar = lines[5].empty() ? ' ' : lines[5][0];
  const std::string_view keyword = WithoutLeadingBlanks(lines[6]);
  settings.selectionMode = SelectionMode::kNone;
  if (keyword.size() >= 2) {
    const std::string pair{Capital(keyword[0]), Capital(keyword[1])};
    if (pair == "IN") settings.selectionMode = SelectionMode::kInclude;
    if (pair == "EX") settings.selectionMode = SelectionMode::kExclude;
  }
  settings.selectionList =
      ExpectedList(lines[6].size() > 7 ? std::string_view(lines[6]).substr(7) : "", 100);
  settings.allowMarkedFiles = IsYes(lines[15]);
  settings.allowFlaggedFiles = IsYes(lines[16]);
  settings.replaceDescriptions = IsYes(lines[19]);
  settings.replacementText = lines[20];
  settings.replacementList = ExpectedList(WithoutLeadingBlanks(lines[21]), 100);
  return true;
}

void CheckSameSettings(const RunSettings& a, const RunSettings& b) {
  FUZZ_CHECK(a.bbsDirectory == b.bbsDirectory);
  FUZZ_CHECK(a.titleFillChar == b.titleFillChar);
  FUZZ_CHECK(a.selectionMode == b.selectionMode);
  FUZZ_CHECK(a.selectionList.items == b.selectionList.items);
  FUZZ_CHECK(a.allowMarkedFiles == b.allowMarkedFiles);
  FUZZ_CHECK(a.allowFlaggedFiles == b.allowFlaggedFiles);
  FUZZ_CHECK(a.replaceDescriptions == b.replaceDescriptions);
  FUZZ_CHECK(a.replacementText == b.replacementText);
  FUZZ_CHECK(a.replacementList.items == b.replacementList.items);
}

// Reads `text` as the configuration file named `name` on the command line.
bool ReadAs(std::string_view name, std::string_view fileName, std::string_view text,
            RunSettings& settings) {
  korviden::FakePlatform platform;
  platform.AddFile(fileName, text);
  settings.configFileName = name;
  const bool ok = korviden::ReadConfiguration(platform, settings).ok();
  FUZZ_CHECK(settings.configFileName == fileName);
  FUZZ_CHECK(platform.OpenFileCount() == 0);
  return ok;
}

// Plain decimal: an optional sign, digits, an optional point and fraction.
double ExpectedNumberValue(std::string_view text) {
  size_t end = 0;
  if (end < text.size() && (text[end] == '+' || text[end] == '-')) ++end;
  size_t digits = 0;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end, ++digits;
  if (end < text.size() && text[end] == '.') {
    ++end;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end, ++digits;
  }
  if (digits == 0) return 0;
  return std::strtod(std::string(text.substr(0, end)).c_str(), nullptr);
}

// Values below the smallest normal double count as 0 either way.
bool SameValue(double a, double b) {
  return a == b || (std::fabs(a) < DBL_MIN && std::fabs(b) < DBL_MIN);
}

bool ExpectedInList(int16_t n, const AreaList& list) {
  for (const std::string& item : list.items) {
    const size_t dash = item.find('-');
    if (dash == std::string::npos) {
      if (korviden::NumberValue(item) == n) return true;
    } else {
      const double lo = korviden::NumberValue(std::string_view(item).substr(0, dash));
      const double hi = korviden::NumberValue(std::string_view(item).substr(dash + 1));
      if (lo <= n && n <= hi) return true;
    }
  }
  return false;
}

void AddCandidate(double value, std::vector<int16_t>& candidates) {
  if (!(std::fabs(value) < 40000)) return;
  for (int delta = -1; delta <= 1; ++delta) {
    const double n = std::trunc(value) + delta;
    if (n >= INT16_MIN && n <= INT16_MAX) candidates.push_back(static_cast<int16_t>(n));
  }
}

// Area numbers worth testing against `list`: the edges of the range and
// the numbers its first items name, with their neighbours.
std::vector<int16_t> Candidates(const AreaList& list) {
  std::vector<int16_t> candidates{INT16_MIN, -1, 0, 1, 2, 100, INT16_MAX};
  for (size_t i = 0; i < list.items.size() && i < 4; ++i) {
    const std::string_view item = list.items[i];
    const size_t dash = item.find('-');
    AddCandidate(korviden::NumberValue(item), candidates);
    if (dash != std::string_view::npos) {
      AddCandidate(korviden::NumberValue(item.substr(0, dash)), candidates);
      AddCandidate(korviden::NumberValue(item.substr(dash + 1)), candidates);
    }
  }
  return candidates;
}

void CheckList(const AreaList& list, int maximum) {
  FUZZ_CHECK(static_cast<int>(list.items.size()) <= std::max(maximum, 0));
  for (const std::string& item : list.items) {
    FUZZ_CHECK(!item.empty());
    FUZZ_CHECK(item.find_first_of(" ,;") == std::string::npos);
    FUZZ_CHECK(SameValue(korviden::NumberValue(item), ExpectedNumberValue(item)));
  }
  const std::vector<int16_t> candidates = Candidates(list);
  for (size_t i = 0; i < candidates.size(); ++i) {
    const int16_t n = candidates[i];
    const bool inList = korviden::AreaInList(n, list);
    FUZZ_CHECK(inList == ExpectedInList(n, list));
    if (i % 4 != 0) continue;  // the modes are cheap to get right, costly to test often
    FUZZ_CHECK(korviden::IsAreaSelected(n, SelectionMode::kNone, list));
    FUZZ_CHECK(korviden::IsAreaSelected(n, SelectionMode::kInclude, list) == inList);
    FUZZ_CHECK(korviden::IsAreaSelected(n, SelectionMode::kExclude, list) == !inList);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  // The name on the command line, and the file it must open.
  static constexpr std::string_view kNames[][2] = {
      {"FUZZ", "FUZZ.CFG"}, {"fuzz.txt", "fuzz.txt"}, {"DIR.X\\FUZZ", "DIR.X\\FUZZ"}};
  const auto& name = kNames[size % 3];

  RunSettings settings;
  const bool ok = ReadAs(name[0], name[1], text, settings);
  RunSettings expected;
  FUZZ_CHECK(ok == ExpectedSettings(text, expected));
  if (ok) {
    CheckSameSettings(settings, expected);
    FUZZ_CHECK(!settings.bbsDirectory.empty() && settings.bbsDirectory.back() == '\\');
    CheckList(settings.selectionList, 100);
    CheckList(settings.replacementList, 100);
  }

  // Blanks in front of line 1 change nothing, so the same file with its
  // first line end pushed onto the last byte of the first block, or the
  // first byte of the second, must read the same. A 64 KiB line is slow to
  // read under the sanitizers, so only one input in 16 is tried so.
  const size_t lineEnd = std::min(text.find_first_of(std::string_view("\r\n\x1a", 3)), size);
  unsigned byteSum = 0;
  for (size_t i = 0; i < size; ++i) byteSum += data[i];
  if (lineEnd < kReaderBlock && byteSum % 16 == 0) {
    const std::string shifted =
        std::string(kReaderBlock - 1 - lineEnd + size % 2, ' ') + std::string(text);
    RunSettings settingsShifted;
    FUZZ_CHECK(ReadAs("FUZZ", "FUZZ.CFG", shifted, settingsShifted) == ok);
    if (ok) CheckSameSettings(settingsShifted, settings);
  }

  for (const int maximum : {-1, 0, 1, static_cast<int>(size % 7), 100}) {
    const AreaList list = korviden::ParseAreaList(text, maximum);
    FUZZ_CHECK(list.items == ExpectedList(text, maximum).items);
    if (maximum != 100) continue;
    for (const std::string& item : list.items) {
      FUZZ_CHECK(SameValue(korviden::NumberValue(item), ExpectedNumberValue(item)));
    }
  }
  return 0;
}
