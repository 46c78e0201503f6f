#include "config/run_settings.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ascii.h"

namespace korviden {
namespace {

constexpr size_t kBlockSize = 64 * 1024;
constexpr char kEndOfFileMark = 26;  // Ctrl-Z: ends a DOS text file early

// One DOS text file being read line by line, a block at a time. CR LF, a
// lone LF and a lone CR each end a line; an LF right after a CR that ended a
// line belongs to that line end, also across the edge of a block.
struct TextFileReader {
  Platform& platform;
  FileId file;
  std::vector<char> block = std::vector<char>(kBlockSize);
  uint64_t offset = 0;     // of the next block in the file
  size_t position = 0;     // next unused byte in `block`
  size_t filled = 0;       // bytes of `block` that hold file data
  bool lastBlock = false;  // no block follows the one in `block`
  bool skipLineFeed = false;
  DosError error{};  // of the read that failed
};

enum class LineResult { Line, End, Failed };

// Makes unused bytes of the file available in `block`; false at the end of
// the file, or when a read fails (then `failed` is set).
bool FillBlock(TextFileReader& reader, bool& failed) {
  while (reader.position == reader.filled) {
    if (reader.lastBlock) return false;
    size_t got = 0;
    reader.error =
        reader.platform.ReadAt(reader.file, reader.offset, reader.block.data(), kBlockSize, &got);
    if (reader.error) {
      failed = true;
      return false;
    }
    reader.offset += got;
    reader.position = 0;
    reader.filled = got;
    reader.lastBlock = got < kBlockSize;
  }
  return true;
}

LineResult ReadLine(TextFileReader& reader, std::string& line) {
  line.clear();
  bool failed = false;
  while (FillBlock(reader, failed)) {
    if (reader.skipLineFeed) {
      reader.skipLineFeed = false;
      if (reader.block[reader.position] == '\n') {
        ++reader.position;
        continue;
      }
    }
    const std::string_view rest(reader.block.data() + reader.position,
                                reader.filled - reader.position);
    const size_t stop = rest.find_first_of(std::string_view("\r\n\x1a", 3));
    line.append(rest.substr(0, stop));
    if (stop == std::string_view::npos) {
      reader.position = reader.filled;
      continue;
    }
    const char end = rest[stop];
    reader.position += stop + 1;
    if (end == kEndOfFileMark) {
      reader.position = reader.filled;
      reader.lastBlock = true;
      return line.empty() ? LineResult::End : LineResult::Line;
    }
    reader.skipLineFeed = end == '\r';
    return LineResult::Line;
  }
  if (failed) return LineResult::Failed;
  // Text after the last line end is a line of its own; nothing after it is none.
  return line.empty() ? LineResult::End : LineResult::Line;
}

std::string_view WithoutLeadingBlanks(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

std::string_view WithoutTrailingBlanks(std::string_view text) {
  const size_t last = text.find_last_not_of(' ');
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

std::string BbsDirectoryFrom(std::string_view line) {
  std::string directory(WithoutTrailingBlanks(WithoutLeadingBlanks(line)));
  if (directory.empty() || directory.back() != '\\') directory += '\\';
  return directory;
}

SelectionMode SelectionModeFrom(std::string_view line) {
  const std::string_view text = WithoutLeadingBlanks(line);
  if (text.size() < 2) return SelectionMode::None;
  const char first = AsciiUpper(text[0]);
  const char second = AsciiUpper(text[1]);
  if (first == 'I' && second == 'N') return SelectionMode::Include;
  if (first == 'E' && second == 'X') return SelectionMode::Exclude;
  return SelectionMode::None;
}

// The list of line 7 starts at its 8th character whatever the keyword is.
std::string_view SelectionListText(std::string_view line) {
  constexpr size_t kListColumn = 7;
  return line.size() > kListColumn ? line.substr(kListColumn) : std::string_view();
}

bool IsYes(std::string_view line) {
  const std::string_view text = WithoutLeadingBlanks(line);
  return !text.empty() && AsciiUpper(text[0]) == 'Y';
}

void ApplyConfigurationLine(int number, const std::string& line, RunSettings& settings) {
  switch (number) {
    case 1:
      settings.bbsDirectory = BbsDirectoryFrom(line);
      break;
    case 6:
      settings.titleFillChar = line.empty() ? ' ' : line[0];
      break;
    case 7:
      settings.selectionMode = SelectionModeFrom(line);
      settings.selectionList = ParseAreaList(SelectionListText(line), kAreaListMaximum);
      break;
    case 16:
      settings.allowMarkedFiles = IsYes(line);
      break;
    case 17:
      settings.allowFlaggedFiles = IsYes(line);
      break;
    case 20:
      settings.replaceDescriptions = IsYes(line);
      break;
    case 21:
      settings.replacementText = line;
      break;
    case 22:
      settings.replacementList = ParseAreaList(WithoutLeadingBlanks(line), kAreaListMaximum);
      break;
    default:  // the other lines carry nothing for this program
      break;
  }
}

ConfigurationStatus ReadConfigurationLines(TextFileReader& reader, RunSettings& settings) {
  ConfigurationStatus status;
  std::string line;
  for (int number = 1; number <= kConfigurationLines; ++number) {
    const LineResult result = ReadLine(reader, line);
    if (result == LineResult::Failed) status.fault = ConfigurationFault::kNotRead;
    if (result == LineResult::End) status.fault = ConfigurationFault::kTooShort;
    if (!status.ok()) {
      status.error = reader.error;
      return status;
    }
    status.linesRead = number;
    ApplyConfigurationLine(number, line, settings);
  }
  return status;
}

}  // namespace

ConfigurationStatus ReadConfiguration(Platform& platform, RunSettings& settings) {
  if (settings.configFileName.find('.') == std::string::npos) settings.configFileName += ".CFG";

  FileId file = 0;
  if (DosError error = platform.OpenRead(settings.configFileName, &file)) {
    return ConfigurationStatus{ConfigurationFault::kNotOpened, error, 0};
  }
  TextFileReader reader{platform, file};
  RunSettings read = settings;
  ConfigurationStatus status = ReadConfigurationLines(reader, read);
  const DosError closeError = platform.Close(file);
  if (status.ok() && closeError) {
    status.fault = ConfigurationFault::kNotRead;
    status.error = closeError;
  }
  if (status.ok()) settings = std::move(read);
  return status;
}

}  // namespace korviden
