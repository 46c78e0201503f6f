// Composition of an area's header lines and their writing. Every line is
// built to exactly 79 characters. Text taken from the host's records or the
// configuration shows NUL, CR, LF and Ctrl-Z as blanks, so a summary that
// was never filled (all zero bytes) or a stray control code in a name never
// breaks the lines of a header file for the program that includes it. When
// the most popular file is known but the newest is not, the newest-file
// section is still written, from that empty entry: a blank name and
// description, size and downloads 0, and dates of 1 January 1980.
//
// A header is a copy of a fixed image, made at compile time, that holds the
// frame, the dividers, the titles, the labels and the line ends; only the
// title, the numbers, the dates, the file names and the descriptions are
// written into it, in place.
#include "header/header_writer.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/area_list.h"
#include "header/host_date.h"
#include "header/number_format.h"
#include "platform/ascii.h"
#include "platform/opened_file.h"

namespace korviden {

namespace {

constexpr size_t kLineLength = 79;
constexpr size_t kInnerWidth = 77;  // between the two frame characters
constexpr size_t kTitleWidth = 75;  // the fill runs and the name
constexpr size_t kHalfLength = 38;  // one description half
constexpr size_t kDateColumns = 10;

// Code page 437 line-drawing characters.
constexpr char kDoubleTopLeft = '\xC9';
constexpr char kDoubleTopRight = '\xBB';
constexpr char kDoubleBottomLeft = '\xC8';
constexpr char kDoubleBottomRight = '\xBC';
constexpr char kDoubleHorizontal = '\xCD';
constexpr char kDoubleVertical = '\xBA';
constexpr char kSingleHorizontal = '\xC4';
constexpr char kSingleVertical = '\xB3';
constexpr char kDividerLeft = '\xC7';
constexpr char kDividerRight = '\xB6';

constexpr std::string_view kFilesLabel = "NUMBER OF FILES - In this Area:";
constexpr std::string_view kBytesLabel = "SIZE (bytes)    - In this Area:";
constexpr std::string_view kTotalLabel = "Total online:";
constexpr std::string_view kPopularTitle = "The most popular file in this Area";
constexpr std::string_view kNewestTitle = "The newest file released in this Area";
constexpr std::string_view kDownloadsLabel = "DwnLds:";
constexpr std::string_view kLastAccessLabel = "Last access";

// Lines of the 16-line header, from 0. A file section is a divider, its
// title, an empty line, then lines A and B of the file.
constexpr size_t kFullLines = 16;
constexpr size_t kShortLines = 6;  // lines 0 to 4 and the last line
constexpr size_t kTopLine = 0;
constexpr size_t kTitleLine = 1;
constexpr size_t kFilesLine = 3;
constexpr size_t kBytesLine = 4;
constexpr size_t kPopularSection = 5;
constexpr size_t kNewestSection = 10;
constexpr size_t kLastLine = 15;
constexpr size_t kSectionLineA = 3;
constexpr size_t kSectionLineB = 4;

// Columns of the fields, from 0 (the left frame character).
constexpr size_t kNameColumn = 2;  // the fill runs and the name of line 2
constexpr size_t kAreaFigureColumn = 2 + kFilesLabel.size();
constexpr int kAreaFigureWidth = 13;
constexpr size_t kTotalLabelColumn = kAreaFigureColumn + kAreaFigureWidth + 3;
constexpr size_t kTotalFigureColumn = kTotalLabelColumn + kTotalLabel.size();
constexpr int kTotalFigureWidth = 15;
constexpr size_t kFileNameColumn = 2;
constexpr size_t kFileSizeColumn = kFileNameColumn + kFileNameLength;
constexpr int kFileSizeWidth = 10;
constexpr size_t kDownloadsColumn = 2 + kDownloadsLabel.size();
constexpr int kDownloadsWidth = 4;
constexpr size_t kLastAccessColumn = kDownloadsColumn + kDownloadsWidth + 1;
constexpr size_t kDateColumn = kFileSizeColumn + kFileSizeWidth + 2;
constexpr size_t kBarColumn = kDateColumn + kDateColumns + 1;
constexpr size_t kHalfColumn = kBarColumn + 2;

static_assert(kTotalFigureColumn + kTotalFigureWidth == kInnerWidth);
static_assert(kLastAccessColumn + kLastAccessLabel.size() + 1 == kDateColumn);
static_assert(kHalfColumn + kHalfLength == kInnerWidth);
static_assert(kProgramTitle.size() <= kTitleWidth);

constexpr char* LineAt(HeaderBytes& bytes, size_t line) {
  return bytes.data() + line * kHeaderLineBytes;
}

constexpr void Put(char* at, std::string_view text) {
  for (const char c : text) *at++ = c;
}

constexpr void Fill(char* at, size_t count, char c) {
  for (size_t i = 0; i < count; ++i) at[i] = c;
}

constexpr void PutRule(char* line, char left, char run, char right) {
  line[0] = left;
  Fill(line + 1, kInnerWidth, run);
  line[kLineLength - 1] = right;
}

constexpr void PutCentred(char* line, std::string_view text) {
  Put(line + 1 + (kInnerWidth - text.size()) / 2, text);
}

constexpr void PutSectionFrame(HeaderBytes& bytes, size_t section, std::string_view title) {
  PutRule(LineAt(bytes, section), kDividerLeft, kSingleHorizontal, kDividerRight);
  PutCentred(LineAt(bytes, section + 1), title);
  for (const size_t line : {section + kSectionLineA, section + kSectionLineB}) {
    LineAt(bytes, line)[kBarColumn] = kSingleVertical;
  }
  Put(LineAt(bytes, section + kSectionLineB) + 2, kDownloadsLabel);
  Put(LineAt(bytes, section + kSectionLineB) + kLastAccessColumn, kLastAccessLabel);
}

// The 16-line header with every field blank.
constexpr HeaderBytes FullHeaderImage() {
  HeaderBytes bytes{};
  for (size_t line = 0; line < kFullLines; ++line) {
    char* at = LineAt(bytes, line);
    at[0] = kDoubleVertical;
    Fill(at + 1, kInnerWidth, ' ');
    at[kLineLength - 1] = kDoubleVertical;
    Put(at + kLineLength, "\r\n");
  }
  PutRule(LineAt(bytes, kTopLine), kDoubleTopLeft, kDoubleHorizontal, kDoubleTopRight);
  for (const size_t line : {kFilesLine, kBytesLine}) {
    Put(LineAt(bytes, line) + 2, line == kFilesLine ? kFilesLabel : kBytesLabel);
    Put(LineAt(bytes, line) + kTotalLabelColumn, kTotalLabel);
  }
  PutSectionFrame(bytes, kPopularSection, kPopularTitle);
  PutSectionFrame(bytes, kNewestSection, kNewestTitle);
  char* last = LineAt(bytes, kLastLine);
  PutRule(last, kDoubleBottomLeft, kDoubleHorizontal, kDoubleBottomRight);
  Put(last + 1 + kTitleWidth - kProgramTitle.size(), " ");
  Put(last + 2 + kTitleWidth - kProgramTitle.size(), kProgramTitle);
  Put(last + 2 + kTitleWidth, " ");
  return bytes;
}

constexpr HeaderBytes kFullHeader = FullHeaderImage();

char Shown(char c) {
  return ShownInHeader(c);
}

void PutShown(char* at, std::string_view text) {
  for (const char c : text) *at++ = Shown(c);
}

// Line 2: the capitalised name between two runs of the fill character; an
// odd leftover goes to the right run. A name too long for the 75 columns
// (never one of the host's 30-character names) is cut to fit.
void PutTitle(char* line, std::string_view areaName, char fillChar) {
  const std::string_view name = areaName.substr(0, kTitleWidth - 2);
  const size_t t = name.size() + 2;
  const size_t left = (kTitleWidth - t) / 2;
  const size_t right = kTitleWidth - t - left;
  const char fill = Shown(fillChar);
  char* at = line + kNameColumn;
  std::memset(at, fill, left);
  at += left + 1;  // the blank before the name is in the image
  for (const char c : name) *at++ = AsciiUpper(Shown(c));
  std::memset(at + 1, fill, right);
  *at = ' ';
}

// The date text right-aligned in the 10 blank columns at `field`.
void PutDate(char* field, HostDayNumber day, const DateLayout* layout) {
  char text[kLongestDateText];
  const size_t size = WriteHostDate(day, layout, text);
  std::memcpy(field + kDateColumns - size, text, size);
}

// The halves of the 75 characters at `d`: H1 to `h1`, H2 to `h2`, 38 each.
void SplitInto(const char* d, char* h1, char* h2) {
  size_t kept = kHalfLength;  // H1 is d[0, kept) padded, H2 starts at d[kept]
  // A word across the boundary moves whole into the second half when a blank
  // in columns 2 to 38 (indexes 1 to 37) allows it.
  if (d[kHalfLength - 1] != ' ' && d[kHalfLength] != ' ') {
    for (size_t p = kHalfLength - 1; p >= 1; --p) {
      if (d[p] == ' ') {
        kept = p + 1;  // the blank is column p + 1: H1 keeps columns 1 to p + 1
        break;
      }
    }
  }
  std::memcpy(h1, d, kept);
  std::memset(h1 + kept, ' ', kHalfLength - kept);
  // H2 holds at most 38 characters from d[kept]; a blank in front is dropped
  // and made up at the end.
  const size_t end = std::min(kept + kHalfLength, kDescriptionLength);
  const size_t start = d[kept] == ' ' ? kept + 1 : kept;
  std::memcpy(h2, d + start, end - start);
  std::memset(h2 + (end - start), ' ', kHalfLength - (end - start));
}

// Lines A and B of one file, the description halves in columns 40 to 77;
// `replacement` is the 75-character text that stands for every description,
// or nullptr.
void PutFileLines(char* lineA, char* lineB, const FileSummary& file, const DateLayout* layout,
                  const char* replacement) {
  PutShown(lineA + kFileNameColumn, std::string_view(file.fileName, kFileNameLength));
  FormatNumberInto(file.fileSize, kFileSizeWidth, lineA + kFileSizeColumn);
  PutDate(lineA + kDateColumn, file.fileDate, layout);
  FormatNumberInto(file.downloadCount, kDownloadsWidth, lineB + kDownloadsColumn);
  PutDate(lineB + kDateColumn, file.lastAccessDate, layout);
  char d[kDescriptionLength];
  if (replacement == nullptr) {
    PutShown(d, std::string_view(file.description, kDescriptionLength));
    replacement = d;
  }
  SplitInto(replacement, lineA + kHalfColumn, lineB + kHalfColumn);
}

constexpr AreaTotals kNoTotals;
constexpr FileSummary kUnfilled;

}  // namespace

// Codes that would break the file's lines for the program that includes it:
// NUL, line feed, carriage return, and the end-of-file mark of DOS text.
char ShownInHeader(char c) {
  return c == '\0' || c == '\n' || c == '\r' || c == '\x1A' ? ' ' : c;
}

DescriptionHalves SplitDescription(std::string_view description75) {
  char d[kDescriptionLength];
  const std::string_view shown = description75.substr(0, kDescriptionLength);
  std::memcpy(d, shown.data(), shown.size());
  std::memset(d + shown.size(), ' ', kDescriptionLength - shown.size());
  DescriptionHalves halves{std::string(kHalfLength, ' '), std::string(kHalfLength, ' ')};
  SplitInto(d, halves.h1.data(), halves.h2.data());
  return halves;
}

size_t ComposeAreaHeaderInto(const HeaderInput& input, const RunSettings& settings,
                             HeaderBytes& bytes) {
  const AreaTotals& totals = input.totals ? *input.totals : kNoTotals;
  const FileSummary& popular = input.popularFile ? *input.popularFile : kUnfilled;
  const FileSummary& newest = input.newestFile ? *input.newestFile : kUnfilled;
  // A popular-file entry that was never filled means no file of the area was
  // eligible; its name then starts with code 0.
  const bool hasSections = popular.fileName[0] != '\0';
  const size_t lines = hasSections ? kFullLines : kShortLines;
  if (hasSections) {
    bytes = kFullHeader;
  } else {
    std::memcpy(bytes.data(), kFullHeader.data(), (kShortLines - 1) * kHeaderLineBytes);
    std::memcpy(LineAt(bytes, kShortLines - 1), kFullHeader.data() + kLastLine * kHeaderLineBytes,
                kHeaderLineBytes);
  }

  PutTitle(LineAt(bytes, kTitleLine), input.areaName, settings.titleFillChar);
  FormatNumberInto(totals.fileCount, kAreaFigureWidth,
                   LineAt(bytes, kFilesLine) + kAreaFigureColumn);
  FormatNumberInto(input.totalFiles, kTotalFigureWidth,
                   LineAt(bytes, kFilesLine) + kTotalFigureColumn);
  FormatNumberInto(totals.byteTotal, kAreaFigureWidth,
                   LineAt(bytes, kBytesLine) + kAreaFigureColumn);
  FormatNumberInto(input.totalBytes, kTotalFigureWidth,
                   LineAt(bytes, kBytesLine) + kTotalFigureColumn);
  if (hasSections) {
    const bool useReplacement =
        settings.replaceDescriptions && AreaInList(input.area, settings.replacementList);
    char replacement[kDescriptionLength];
    if (useReplacement) {
      const std::string_view text =
          std::string_view(settings.replacementText).substr(0, kDescriptionLength);
      PutShown(replacement, text);
      std::memset(replacement + text.size(), ' ', kDescriptionLength - text.size());
    }
    const DateLayout* layout = FindDateLayout(input.dateFormat);
    for (const auto& [section, file] :
         {std::pair{kPopularSection, &popular}, std::pair{kNewestSection, &newest}}) {
      PutFileLines(LineAt(bytes, section + kSectionLineA), LineAt(bytes, section + kSectionLineB),
                   *file, layout, useReplacement ? replacement : nullptr);
    }
  }
  return lines * kHeaderLineBytes;
}

std::vector<std::string> ComposeAreaHeader(const HeaderInput& input, const RunSettings& settings) {
  HeaderBytes bytes;
  const size_t size = ComposeAreaHeaderInto(input, settings, bytes);
  std::vector<std::string> lines;
  lines.reserve(size / kHeaderLineBytes);
  for (size_t offset = 0; offset < size; offset += kHeaderLineBytes) {
    lines.emplace_back(bytes.data() + offset, kLineLength);
  }
  return lines;
}

std::string TemporaryHeaderName(std::string_view headerFileName) {
  std::string name(headerFileName.substr(0, headerFileName.rfind('.')));
  name += kTemporaryHeaderExtension;
  return name;
}

namespace {

// Until the header is in place, any way out of the writing (an error, or a
// callback that ends the run by throwing) takes the temporary file away.
class TemporaryHeader {
 public:
  TemporaryHeader(Platform& platform, FileId file, std::string_view name)
      : platform_(platform), file_(platform, file), name_(name) {}
  ~TemporaryHeader() {
    if (placed_) return;
    try {
      if (open_) file_.Close();
      platform_.Delete(name_);
    } catch (...) {  // the run is ending already; CloseAllFiles removes it then
    }
  }
  TemporaryHeader(const TemporaryHeader&) = delete;
  TemporaryHeader& operator=(const TemporaryHeader&) = delete;

  FileId id() const { return file_.id(); }
  DosError Close() {
    open_ = false;
    return file_.Close();
  }
  DosError PutInPlace(std::string_view headerFileName) {
    const DosError error = platform_.PutInPlace(name_, headerFileName);
    placed_ = error == kNoError;
    return error;
  }

 private:
  Platform& platform_;
  OpenedFile file_;
  std::string_view name_;
  bool open_ = true;
  bool placed_ = false;
};

}  // namespace

DosError WriteAreaHeader(Platform& platform, const HeaderInput& input,
                         std::string_view headerFileName, const RunSettings& settings,
                         const std::function<void()>& betweenLines, std::string* failedName) {
  HeaderBytes bytes;
  const size_t size = ComposeAreaHeaderInto(input, settings, bytes);
  const std::string temporaryName = TemporaryHeaderName(headerFileName);
  // A header the file already holds is left as it is, so that its time is
  // the time it last changed and no rename makes the disk write it again;
  // a leftover of a header in the making goes. A leftover that will not go
  // is met by the whole write, as it always was.
  if (platform.HoldsExactly(headerFileName, std::string_view(bytes.data(), size))) {
    const DosError leftover = platform.Delete(temporaryName);
    if (leftover == kNoError || leftover == kFileNotFound) return kNoError;
  }
  if (failedName != nullptr) *failedName = temporaryName;
  FileId file = 0;
  if (DosError error = platform.CreateTemporary(temporaryName, &file); error != kNoError) {
    return error;
  }
  TemporaryHeader header(platform, file, temporaryName);
  DosError error = kNoError;
  for (size_t offset = 0; offset < size && error == kNoError; offset += kHeaderLineBytes) {
    if (offset > 0 && betweenLines) betweenLines();
    error = platform.Write(header.id(), std::string_view(bytes.data() + offset, kHeaderLineBytes));
  }
  const DosError closeError = header.Close();
  if (error == kNoError) error = closeError;
  if (error) return error;
  // An ending that came while the file was written drops it here.
  if (betweenLines) betweenLines();
  if (failedName != nullptr) *failedName = std::string(headerFileName);
  return header.PutInPlace(headerFileName);
}

}  // namespace korviden
