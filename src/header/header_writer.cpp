// Composition of an area's header lines and their writing. Every line is
// built to exactly 79 characters. Text taken from the host's records or the
// configuration shows NUL, CR, LF and Ctrl-Z as blanks, so a summary that
// was never filled (all zero bytes) or a stray control code in a name never
// breaks the lines of a header file for the program that includes it. When the most popular file is
// known but the newest is not, the newest-file section is still written, from that empty entry: a
// blank name and description, size and downloads 0, and dates of 1 January 1980.
#include "header/header_writer.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/area_list.h"
#include "header/host_date.h"
#include "header/number_format.h"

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

// Text cut after `width` characters or padded with blanks to it.
std::string Fitted(std::string_view text, size_t width) {
  std::string fitted(text.substr(0, width));
  fitted.resize(width, ' ');
  return fitted;
}

// Codes that would break the file's lines for the program that includes it:
// NUL, line feed, carriage return, and the end-of-file mark of DOS text.
bool BreaksLines(char c) {
  return c == '\0' || c == '\n' || c == '\r' || c == '\x1A';
}

// Stored text as it may appear in a header: codes that would break the
// file's lines show as blanks.
std::string Shown(std::string_view text) {
  std::string shown(text);
  for (char& c : shown) {
    if (BreaksLines(c)) c = ' ';
  }
  return shown;
}

std::string Framed(std::string_view inner) {
  return kDoubleVertical + std::string(inner) + kDoubleVertical;
}

std::string TopLine() {
  return kDoubleTopLeft + std::string(kInnerWidth, kDoubleHorizontal) + kDoubleTopRight;
}

std::string DividerLine() {
  return kDividerLeft + std::string(kInnerWidth, kSingleHorizontal) + kDividerRight;
}

std::string EmptyLine() {
  return Framed(std::string(kInnerWidth, ' '));
}

std::string LastLine() {
  const size_t run = kTitleWidth - kProgramTitle.size();
  return kDoubleBottomLeft + std::string(run, kDoubleHorizontal) + " " +
         std::string(kProgramTitle) + " " + kDoubleBottomRight;
}

// Line 2: the capitalised name between two runs of the fill character; an
// odd leftover goes to the right run. A name too long for the 75 columns
// (never one of the host's 30-character names) is cut to fit.
std::string TitleLine(std::string_view areaName, char fillChar) {
  std::string name = Shown(areaName.substr(0, kTitleWidth - 2));
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  const std::string t = " " + name + " ";
  const size_t left = (kTitleWidth - t.size()) / 2;
  const size_t right = kTitleWidth - t.size() - left;
  const char fill = BreaksLines(fillChar) ? ' ' : fillChar;
  return Framed(" " + std::string(left, fill) + t + std::string(right, fill) + " ");
}

std::string CentredLine(std::string_view text) {
  const size_t left = (kInnerWidth - text.size()) / 2;
  const size_t right = kInnerWidth - text.size() - left;
  return Framed(std::string(left, ' ') + std::string(text) + std::string(right, ' '));
}

// Lines 4 and 5: the area's figure on the left, the BBS's total on the right.
std::string CountLine(std::string_view label, double areaValue, double totalValue) {
  const std::string left =
      std::string(1, kDoubleVertical) + " " + std::string(label) + FormatNumber(areaValue, 13);
  const std::string right =
      std::string(kTotalLabel) + FormatNumber(totalValue, 15) + " " + kDoubleVertical;
  return left + std::string(kLineLength - left.size() - right.size(), ' ') + right;
}

std::string DateColumns(const uint8_t day[2], std::string_view dateFormat) {
  const std::string text = FormatHostDate(day, dateFormat).substr(0, kDateColumns);
  return std::string(kDateColumns - text.size(), ' ') + text;
}

// Lines A and B of one file, the description halves in columns 40 to 77.
std::vector<std::string> FileLines(const FileSummary& file, std::string_view dateFormat,
                                   bool useReplacement, std::string_view replacementText) {
  const std::string d = useReplacement
                            ? Fitted(Shown(replacementText), kDescriptionLength)
                            : Shown(std::string_view(file.description, kDescriptionLength));
  const DescriptionHalves halves = SplitDescription(d);
  const std::string bar = std::string(" ") + kSingleVertical + " ";
  const std::string lineA = " " + Shown(std::string_view(file.fileName, kFileNameLength)) +
                            FormatNumber(file.fileSize, 10) + "  " +
                            DateColumns(file.fileDate, dateFormat) + bar + halves.h1 + " ";
  const std::string lineB = " " + std::string(kDownloadsLabel) +
                            FormatNumber(file.downloadCount, 4) + " " +
                            std::string(kLastAccessLabel) + " " +
                            DateColumns(file.lastAccessDate, dateFormat) + bar + halves.h2 + " ";
  return {Framed(lineA), Framed(lineB)};
}

void AddFileSection(std::vector<std::string>& lines, std::string_view title,
                    const FileSummary& file, std::string_view dateFormat, bool useReplacement,
                    std::string_view replacementText) {
  lines.push_back(DividerLine());
  lines.push_back(CentredLine(title));
  lines.push_back(EmptyLine());
  for (std::string& line : FileLines(file, dateFormat, useReplacement, replacementText)) {
    lines.push_back(std::move(line));
  }
}

bool IsBlank(char c) {
  return c == ' ';
}

}  // namespace

DescriptionHalves SplitDescription(std::string_view description75) {
  const std::string d = Fitted(description75, kDescriptionLength);
  DescriptionHalves halves{d.substr(0, kHalfLength), d.substr(kHalfLength) + " "};
  // A word across the boundary moves whole into the second half when a blank
  // in columns 2 to 38 (indexes 1 to 37) allows it.
  if (!IsBlank(d[kHalfLength - 1]) && !IsBlank(d[kHalfLength])) {
    for (size_t p = kHalfLength - 1; p >= 1; --p) {
      if (IsBlank(d[p])) {
        // The blank is column p + 1: H1 keeps columns 1 to p + 1.
        const size_t kept = p + 1;
        halves.h1 = d.substr(0, kept) + std::string(kHalfLength - kept, ' ');
        halves.h2 = d.substr(kept, kHalfLength);
        break;
      }
    }
  }
  if (IsBlank(halves.h2.front())) halves.h2 = halves.h2.substr(1) + " ";
  return halves;
}

std::vector<std::string> ComposeAreaHeader(const HeaderInput& input, const RunSettings& settings) {
  static const AreaTotals kNoTotals;
  static const FileSummary kUnfilled;
  const AreaTotals& totals = input.totals ? *input.totals : kNoTotals;
  const FileSummary& popular = input.popularFile ? *input.popularFile : kUnfilled;
  const FileSummary& newest = input.newestFile ? *input.newestFile : kUnfilled;
  const bool useReplacement =
      settings.replaceDescriptions && AreaInList(input.area, settings.replacementList);

  std::vector<std::string> lines;
  lines.push_back(TopLine());
  lines.push_back(TitleLine(input.areaName, settings.titleFillChar));
  lines.push_back(EmptyLine());
  lines.push_back(CountLine(kFilesLabel, totals.fileCount, input.totalFiles));
  lines.push_back(CountLine(kBytesLabel, totals.byteTotal, input.totalBytes));
  // A popular-file entry that was never filled means no file of the area was
  // eligible; its name then starts with code 0.
  if (popular.fileName[0] != '\0') {
    AddFileSection(lines, kPopularTitle, popular, input.dateFormat, useReplacement,
                   settings.replacementText);
    AddFileSection(lines, kNewestTitle, newest, input.dateFormat, useReplacement,
                   settings.replacementText);
  }
  lines.push_back(LastLine());
  return lines;
}

DosError WriteAreaHeader(Platform& platform, const HeaderInput& input,
                         std::string_view headerFileName, const RunSettings& settings,
                         const std::function<void()>& step) {
  const std::vector<std::string> lines = ComposeAreaHeader(input, settings);
  FileId file = 0;
  if (DosError error = platform.CreateWrite(headerFileName, &file); error != kNoError) {
    return error;
  }
  DosError error = kNoError;
  for (size_t i = 0; i < lines.size() && error == kNoError; ++i) {
    if (i > 0 && step) step();
    error = platform.Write(file, lines[i] + "\r\n");
  }
  // Closing keeps the part already written when a write failed; the write's
  // error is the one that counts then.
  const DosError closeError = platform.Close(file);
  return error != kNoError ? error : closeError;
}

}  // namespace korviden
