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
constexpr size_t kListColumn = 7;    // line 7's list starts at its 8th character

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
  bool lineCut = false;  // the line last read was longer than kLongestLine
  DosError error{};      // of the read that failed
};

enum class LineResult { kLine, kEnd, kFailed };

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

// Keeps what fits of `piece` in `line`; what does not is dropped.
void AppendWithinLimit(TextFileReader& reader, std::string& line, std::string_view piece) {
  const size_t room = kLongestLine - line.size();
  if (piece.size() > room) reader.lineCut = true;
  line.append(piece.substr(0, room));
}

LineResult ReadLine(TextFileReader& reader, std::string& line) {
  line.clear();
  reader.lineCut = false;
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
    AppendWithinLimit(reader, line, rest.substr(0, stop));
    if (stop == std::string_view::npos) {
      reader.position = reader.filled;
      continue;
    }
    const char end = rest[stop];
    reader.position += stop + 1;
    if (end == kEndOfFileMark) {
      reader.position = reader.filled;
      reader.lastBlock = true;
      return line.empty() ? LineResult::kEnd : LineResult::kLine;
    }
    reader.skipLineFeed = end == '\r';
    return LineResult::kLine;
  }
  if (failed) return LineResult::kFailed;
  // Text after the last line end is a line of its own; nothing after it is none.
  return line.empty() ? LineResult::kEnd : LineResult::kLine;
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
  if (text.size() < 2) return SelectionMode::kNone;
  const char first = AsciiUpper(text[0]);
  const char second = AsciiUpper(text[1]);
  if (first == 'I' && second == 'N') return SelectionMode::kInclude;
  if (first == 'E' && second == 'X') return SelectionMode::kExclude;
  return SelectionMode::kNone;
}

// The list of line 7 starts at its 8th character whatever the keyword is.
std::string_view SelectionListText(std::string_view line) {
  return line.size() > kListColumn ? line.substr(kListColumn) : std::string_view();
}

bool IsYes(std::string_view line) {
  const std::string_view text = WithoutLeadingBlanks(line);
  return !text.empty() && AsciiUpper(text[0]) == 'Y';
}

bool StartsWithWord(std::string_view text, std::string_view word) {
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (AsciiUpper(text[i]) != word[i]) return false;
  }
  return true;
}

// A line of the configuration as quoted in a warning: enough to recognise.
std::string Quoted(std::string_view text) {
  constexpr size_t kQuotedLength = 40;
  if (text.size() <= kQuotedLength) return std::string(text);
  return std::string(text.substr(0, kQuotedLength)) + "...";
}

// The word of line 7 that holds its 8th character, when the list starts
// inside it rather than after the keyword; empty when it does not.
std::string_view WordAtListStart(std::string_view line) {
  if (line.size() <= kListColumn) return {};
  if (IsListSeparator(line[kListColumn - 1]) || IsListSeparator(line[kListColumn])) return {};
  // INCLUDE1-5: the keyword in full, the list straight after it.
  if (StartsWithWord(line, "INCLUDE") || StartsWithWord(line, "EXCLUDE")) return {};
  size_t start = kListColumn;
  while (start > 0 && !IsListSeparator(line[start - 1])) --start;
  size_t end = kListColumn;
  while (end < line.size() && !IsListSeparator(line[end])) ++end;
  return line.substr(start, end - start);
}

void NoteSelectionLine(int number, std::string_view line, SelectionMode mode,
                       std::vector<LineNote>& notes) {
  if (mode == SelectionMode::kNone) {
    const std::string_view text = WithoutLeadingBlanks(line);
    if (StartsWithWord(text, "ALL")) return;
    const std::string_view word = text.substr(0, text.find(' '));
    notes.push_back({number, LineOddity::kNoSelectionKeyword, Quoted(word)});
    return;
  }
  const std::string_view word = WordAtListStart(line);
  if (!word.empty()) notes.push_back({number, LineOddity::kListStartsInsideWord, Quoted(word)});
}

void NoteListItems(int number, std::string_view text, const AreaList& list,
                   std::vector<LineNote>& notes) {
  LineNote odd{number, LineOddity::kOddListItem, "", 0};
  for (const std::string& item : list.items) {
    if (IsPlainAreaItem(item)) continue;
    if (odd.count++ == 0) odd.text = Quoted(item);
  }
  if (odd.count > 0) notes.push_back(odd);
  const int items = CountAreaListItems(text);
  if (items > kAreaListMaximum) notes.push_back({number, LineOddity::kTooManyListItems, "", items});
}

// A yes/no line holding something else is the typical sign of a file that
// has gained or lost a line.
void NoteYesNoLine(int number, std::string_view line, std::vector<LineNote>& notes) {
  const std::string_view text = WithoutLeadingBlanks(line);
  if (text.empty() || AsciiUpper(text[0]) == 'Y' || AsciiUpper(text[0]) == 'N') return;
  notes.push_back({number, LineOddity::kNotYesOrNo, Quoted(text)});
}

void ApplyConfigurationLine(int number, const std::string& line, RunSettings& settings,
                            std::vector<LineNote>& notes) {
  switch (number) {
    case kBbsDirectoryLine:
      settings.bbsDirectory = BbsDirectoryFrom(line);
      break;
    case kTitleFillLine:
      settings.titleFillChar = line.empty() ? ' ' : line[0];
      break;
    case kSelectionLine: {
      const std::string_view list = SelectionListText(line);
      settings.selectionMode = SelectionModeFrom(line);
      settings.selectionList = ParseAreaList(list, kAreaListMaximum);
      NoteSelectionLine(number, line, settings.selectionMode, notes);
      // Without a keyword the list is never looked at.
      if (settings.selectionMode != SelectionMode::kNone) {
        NoteListItems(number, list, settings.selectionList, notes);
      }
      break;
    }
    case kMarkedFilesLine:
      settings.allowMarkedFiles = IsYes(line);
      NoteYesNoLine(number, line, notes);
      break;
    case kFlaggedFilesLine:
      settings.allowFlaggedFiles = IsYes(line);
      NoteYesNoLine(number, line, notes);
      break;
    case kReplaceDescriptionsLine:
      settings.replaceDescriptions = IsYes(line);
      NoteYesNoLine(number, line, notes);
      break;
    case kReplacementTextLine:
      settings.replacementText = line;
      break;
    case kReplacementListLine: {
      const std::string_view list = WithoutLeadingBlanks(line);
      settings.replacementList = ParseAreaList(list, kAreaListMaximum);
      NoteListItems(number, list, settings.replacementList, notes);
      break;
    }
    default:  // the other lines carry nothing for this program
      break;
  }
}

ConfigurationStatus ReadConfigurationLines(TextFileReader& reader, RunSettings& settings) {
  ConfigurationStatus status;
  std::string line;
  for (int number = 1; number <= kConfigurationLines; ++number) {
    const LineResult result = ReadLine(reader, line);
    if (result == LineResult::kFailed) status.fault = ConfigurationFault::kNotRead;
    if (result == LineResult::kEnd) status.fault = ConfigurationFault::kTooShort;
    if (!status.ok()) {
      status.error = reader.error;
      return status;
    }
    status.linesRead = number;
    if (reader.lineCut) status.notes.push_back({number, LineOddity::kTooLong, "", 0});
    ApplyConfigurationLine(number, line, settings, status.notes);
  }
  return status;
}

}  // namespace

ConfigurationStatus ReadConfiguration(Platform& platform, RunSettings& settings) {
  if (settings.configFileName.find('.') == std::string::npos) settings.configFileName += ".CFG";

  FileId file = 0;
  if (DosError error = platform.OpenRead(settings.configFileName, &file)) {
    return ConfigurationStatus{ConfigurationFault::kNotOpened, error, 0, {}};
  }
  TextFileReader reader{platform, file};
  RunSettings read = settings;
  ConfigurationStatus status = ReadConfigurationLines(reader, read);
  const DosError closeError = platform.Close(file);
  if (status.ok() && closeError) {
    status.fault = ConfigurationFault::kNotRead;
    status.error = closeError;
  }
  if (status.ok()) {
    settings = std::move(read);
  } else {
    // What lines of a file that is not a whole configuration hold says
    // nothing; that a line was cut short still explains the reading.
    std::erase_if(status.notes,
                  [](const LineNote& note) { return note.oddity != LineOddity::kTooLong; });
  }
  return status;
}

std::vector<LineNote> SelectionListNotes(const RunSettings& settings, int areaCount) {
  std::vector<LineNote> notes;
  if (settings.selectionMode == SelectionMode::kNone) return notes;
  LineNote reversed{kSelectionLine, LineOddity::kReversedRange, "", 0};
  LineNote zero{kSelectionLine, LineOddity::kAreaZero, "", 0};
  LineNote above{kSelectionLine, LineOddity::kAboveAreaCount, "", 0, areaCount};
  const auto count = [](LineNote& note, const std::string& item) {
    if (note.count++ == 0) note.text = Quoted(item);
  };
  for (const std::string& item : settings.selectionList.items) {
    if (!IsPlainAreaItem(item)) continue;  // odd items have a warning of their own
    const ItemBounds bounds = BoundsOf(item);
    if (bounds.lo > bounds.hi) {
      count(reversed, item);
    } else if (bounds.hi == 0) {
      count(zero, item);
    } else if (bounds.lo > areaCount) {
      count(above, item);
    }
  }
  for (LineNote* note : {&reversed, &zero, &above}) {
    if (note->count > 0) notes.push_back(*note);
  }
  return notes;
}

}  // namespace korviden
