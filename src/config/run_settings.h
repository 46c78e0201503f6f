// The settings of one run: the two taken from the command line, and those
// read by position from the first 22 lines of the file-list generator's
// configuration file. Filled once at start-up, read-only afterwards.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "platform/platform.h"

namespace korviden {

struct RunSettings {
  std::string configFileName;  ///< from the command line; ".CFG" added when it holds no "."
  bool quiet = false;          ///< the -q switch

  std::string bbsDirectory;                            ///< line 1, trimmed, always ending in "\"
  char titleFillChar = ' ';                            ///< first character of line 6
  SelectionMode selectionMode = SelectionMode::kNone;  ///< line 7
  AreaList selectionList;                              ///< line 7 from its 8th character
  bool allowMarkedFiles = false;                       ///< line 16
  bool allowFlaggedFiles = false;                      ///< line 17
  bool replaceDescriptions = false;                    ///< line 20
  std::string replacementText;                         ///< line 21 as read
  AreaList replacementList;                            ///< line 22
};

/// Number of lines of the configuration file that are read.
inline constexpr int kConfigurationLines = 22;

/// How reading the configuration file went wrong, if it did.
enum class ConfigurationFault {
  kNone,
  kNotOpened,  ///< the file could not be opened; see `error`
  kNotRead,    ///< a read or the close failed; see `error`
  kTooShort,   ///< the file ended before its 22nd line
};

/// The lines the run takes something from, counted from 1; the others
/// carry nothing for this program.
inline constexpr int kBbsDirectoryLine = 1;
inline constexpr int kTitleFillLine = 6;
inline constexpr int kSelectionLine = 7;
inline constexpr int kMarkedFilesLine = 16;
inline constexpr int kFlaggedFilesLine = 17;
inline constexpr int kReplaceDescriptionsLine = 20;
inline constexpr int kReplacementTextLine = 21;
inline constexpr int kReplacementListLine = 22;

/// The most of one line that is kept; the rest of a longer line is skipped
/// to its line end, so that no file can make the reader grow without bound.
inline constexpr size_t kLongestLine = 64 * 1024;

/// What a line holds that the run follows to the letter though it is
/// plainly not what was meant: the run goes on and warns.
enum class LineOddity {
  kTooLong,               ///< longer than kLongestLine; the rest was skipped
  kNoSelectionKeyword,    ///< line 7 begins with neither INCLUDE, EXCLUDE nor ALL; `text`
                          ///< is its first word
  kListStartsInsideWord,  ///< line 7's list, from its 8th character, starts inside the
                          ///< word `text`
  kOddListItem,           ///< `text` is neither an area number nor a range of two;
                          ///< `count` items of the list are such
  kTooManyListItems,      ///< the list holds `count` items, more than it keeps
  kNotYesOrNo,            ///< a yes/no line begins with neither Y nor N; `text` is the line
  // Plain items of line 7 that name no area; `text` is the first, `count` how many.
  kReversedRange,   ///< a range whose start lies above its end ("5-3")
  kAreaZero,        ///< area 0, which has no header
  kAboveAreaCount,  ///< above the `areaCount` areas, or beyond any area number
};

struct LineNote {
  int line = 0;
  LineOddity oddity = LineOddity::kTooLong;
  std::string text;
  int count = 0;
  int areaCount = 0;  ///< of kAboveAreaCount
};

struct ConfigurationStatus {
  ConfigurationFault fault = ConfigurationFault::kNone;
  DosError error;               ///< of the failed open, read or close
  int linesRead = 0;            ///< whole lines read before the fault
  std::vector<LineNote> notes;  ///< of the lines read, in their order
  bool ok() const { return fault == ConfigurationFault::kNone; }
};

/// Reads `settings.configFileName` (adding ".CFG" to it first when the name
/// holds no ".") into the other fields of `settings`, which change only
/// when the whole file could be read.
ConfigurationStatus ReadConfiguration(Platform& platform, RunSettings& settings);

/// What line 7's plain items say that cannot be meant once the number of
/// areas is known: a reversed range, area 0, an area that does not exist.
/// The selection follows them to the letter all the same.
std::vector<LineNote> SelectionListNotes(const RunSettings& settings, int areaCount);

}  // namespace korviden
