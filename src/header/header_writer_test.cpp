/*
 * Checks the area header byte for byte, building the expected lines by hand and comparing them
 * either with the composed lines or with the file a fake platform holds after a write. A fixture
 * describes one area with two files; a test alters its members and then asks for the input or the
 * lines again, so a change reaches the next composition. The splitting of descriptions is tested
 * directly, without the fixture. The last tests turn to the writing itself: the step between
 * lines, the keeping of an identical file, and the faults, whose table cases run on a fresh
 * platform so that none carries over.
 */
#include "header/header_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "config/area_list.h"
#include "fake_platform.h"

namespace korviden {
namespace {

std::string Copies(size_t count, char c) {
  return std::string(count, c);
}

// One framed line: 186, the 77 inner characters, 186.
std::string Framed(const std::string& inner) {
  return "\xBA" + inner + "\xBA";
}

const std::string kTop = "\xC9" + Copies(77, '\xCD') + "\xBB";
const std::string kEmpty = Framed(Copies(77, ' '));
const std::string kDivider = "\xC7" + Copies(77, '\xC4') + "\xB6";
// The program name with its blanks takes 16 columns, so 61 double strokes and the two corners
// bring the line to 79. A longer or shorter version text needs another count here.
const std::string kLast = "\xC8" + Copies(61, '\xCD') + " KorVIDEN v2.03 " + "\xBC";
const std::string kBar = "\xB3";

// The file bytes of these lines, each checked to be 79 characters.
std::string FileOf(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const std::string& line : lines) {
    // EXPECT and not ASSERT, because a fatal assertion can only stand in a function that returns
    // void. A line of the wrong length is reported with its text and the comparison still goes on.
    EXPECT_EQ(line.size(), 79u) << line;
    bytes += line + "\r\n";
  }
  return bytes;
}

// Fills a summary with text fields padded with blanks and not ended by a NUL. Text longer than its
// field is cut by the std::min calls, so the copy cannot run past the field. The days are taken as
// int but must lie in 0 to 65535, since the cast to uint16_t would wrap a larger one.
FileSummary Summary(std::string_view name, int32_t size, int fileDay, int accessDay,
                    std::string_view description, int16_t downloads) {
  FileSummary s;
  s.fileSize = size;
  std::memset(s.fileName, ' ', sizeof s.fileName);
  std::memcpy(s.fileName, name.data(), std::min(name.size(), sizeof s.fileName));
  s.fileDate = HostDayNumber{static_cast<uint16_t>(fileDay)};
  s.lastAccessDate = HostDayNumber{static_cast<uint16_t>(accessDay)};
  std::memset(s.description, ' ', sizeof s.description);
  std::memcpy(s.description, description.data(),
              std::min(description.size(), sizeof s.description));
  s.downloadCount = downloads;
  return s;
}

// Area 12 with two files; the descriptions are cut at 75 and rebroken.
class HeaderTest : public ::testing::Test {
 protected:
  // The values are chosen to overfill their columns as well as to fit them: 123456789 bytes show
  // as 23,456,789 and 12345 downloads as 2345, the leading digit lost, while -5 downloads show as
  // 5. The days cover both ends of the range: 0 shows as 1 January 1980 and 65535 as 5 June 2079.
  HeaderTest() {
    settings.titleFillChar = '-';
    totals.fileCount = 3;
    totals.byteTotal = 1234567;
    totals.hasFiles = true;
    popular = Summary("DOOM2.ZIP", 123456789, 34397, 36524,
                      "Shareware episode of the famous shooting game with new levels and "
                      "music, v1.9",
                      12345);
    newest = Summary("NEWS.TXT", 1000, 65535, 0, "Latest news of the board", -5);
  }

  // The result holds views and pointers into the fixture and copies no text. It must therefore be
  // made anew after a test assigns areaName or dateFormat, as the old views may then point at
  // released memory.
  HeaderInput Input() const {
    HeaderInput input;
    input.area = 12;
    input.areaName = areaName;
    input.totalFiles = 4321;
    input.totalBytes = 1234567890;
    input.dateFormat = dateFormat;
    input.totals = &totals;
    input.popularFile = &popular;
    input.newestFile = &newest;
    return input;
  }

  std::vector<std::string> Lines() const { return ComposeAreaHeader(Input(), settings); }

  std::string areaName = "Games & more";
  std::string dateFormat = "DD/MM/YY";
  RunSettings settings;
  AreaTotals totals;
  FileSummary popular, newest;
  FakePlatform platform;
};

// Numbers are right-aligned with thousands separators, in 13 columns for the area and 15 for the
// whole board. These constants are built from Framed during start-up, and whatever they use from
// this file must be defined above them, as initialisation runs from top to bottom.
const std::vector<std::string> kCountLines = {
    Framed(" NUMBER OF FILES - In this Area:            3   Total online:          4,321 "),
    Framed(" SIZE (bytes)    - In this Area:    1,234,567   Total online:  1,234,567,890 "),
};

TEST_F(HeaderTest, WritesTheWholeSixteenLineHeader) {
  // In the title, " GAMES & MORE " takes 14 of the 77 inner columns and the outer blanks two,
  // which leaves 61 fill characters, 30 before and 31 after. The popular file's description breaks
  // after "famous" (column 31), because "shooting" would run from column 33 to 40; the second half
  // then starts at column 33 and ends after 38 characters, within "music".
  const std::vector<std::string> expected = {
      kTop,
      Framed(" " + Copies(30, '-') + " GAMES & MORE " + Copies(31, '-') + " "),
      kEmpty,
      kCountLines[0],
      kCountLines[1],
      kDivider,
      Framed(Copies(21, ' ') + "The most popular file in this Area" + Copies(22, ' ')),
      kEmpty,
      Framed(" DOOM2.ZIP   23,456,789    05-03-94 " + kBar +
             " Shareware episode of the famous        "),
      Framed(" DwnLds:2345 Last access   31-12-99 " + kBar +
             " shooting game with new levels and musi "),
      kDivider,
      Framed(Copies(20, ' ') + "The newest file released in this Area" + Copies(20, ' ')),
      kEmpty,
      Framed(" NEWS.TXT         1,000    05-06-79 " + kBar + " Latest news of the board" +
             Copies(15, ' ')),
      Framed(" DwnLds:   5 Last access   01-01-80 " + kBar + Copies(40, ' ')),
      kLast,
  };
  platform.AddFile("12.hdr", "the old header");
  ASSERT_EQ(WriteAreaHeader(platform, Input(), "12.HDR", settings, [] {}), kNoError);
  const std::string bytes = platform.FileBytes("12.HDR");
  EXPECT_EQ(bytes, FileOf(expected));
  // 16 lines of 81 bytes, line ends included.
  EXPECT_EQ(bytes.size(), 1296u);
  EXPECT_EQ(platform.OpenFileCount(), 0u);
}

// Only the two summaries are emptied; the totals still say that the area has files. The short form
// thus follows from the empty popular file, and the count lines keep their numbers. An empty
// newest file alone does not shorten the header, as a later test shows.
TEST_F(HeaderTest, AreaWithoutEligibleFileGetsSixLines) {
  popular = FileSummary{};
  newest = FileSummary{};
  areaName = "Utilities";
  settings.titleFillChar = ' ';
  const std::vector<std::string> expected = {
      kTop,           Framed(Copies(33, ' ') + " UTILITIES " + Copies(33, ' ')),
      kEmpty,         kCountLines[0],
      kCountLines[1], kLast,
  };
  ASSERT_EQ(WriteAreaHeader(platform, Input(), "12.HDR", settings, [] {}), kNoError);
  EXPECT_EQ(platform.FileBytes("12.HDR"), FileOf(expected));
  EXPECT_EQ(platform.FileBytes("12.HDR").size(), 6u * 81u);
}

TEST_F(HeaderTest, TitleLineCentresTheCapitalisedName) {
  struct TitleCase {
    std::string name;
    char fill;
    std::string line;
  };
  // The fill left over after the name, its two blanks and the two outer blanks is halved, and an
  // odd column goes to the right. The empty name leaves 77 - 2 - 2 = 73, so 36 and 37; the longest
  // name of 30 characters leaves 43, so 21 and 22; "Odd" leaves 70, so 35 on each side, which with
  // the outer blank makes the 36 seen here.
  const std::vector<TitleCase> cases = {
      {"Games & more", '-',
       Framed(" " + Copies(30, '-') + " GAMES & MORE " + Copies(31, '-') + " ")},
      {"", '=', Framed(" " + Copies(36, '=') + "  " + Copies(37, '=') + " ")},
      {"abcdefghijklmnopqrstuvwxyz0123", '#',
       Framed(" " + Copies(21, '#') + " ABCDEFGHIJKLMNOPQRSTUVWXYZ0123 " + Copies(22, '#') + " ")},
      // Only a to z are capitalised: 130 (e acute) and the signs stay.
      {"caf\x82 ~{}", '-', Framed(" " + Copies(32, '-') + " CAF\x82 ~{} " + Copies(33, '-') + " ")},
      {"Odd", ' ', Framed(Copies(36, ' ') + " ODD " + Copies(36, ' '))},
  };
  for (const TitleCase& c : cases) {
    areaName = c.name;
    settings.titleFillChar = c.fill;
    EXPECT_EQ(Lines()[1], c.line) << "name: " << c.name;
  }
}

TEST_F(HeaderTest, DatesAreRightAlignedInTenColumns) {
  struct DateCase {
    std::string format;
    std::string columns;  // columns 27 to 36 of line A of the popular file
  };
  // A four-digit year fills all ten columns, and a two-digit one leaves two blanks in front. The
  // layout name is matched without regard to case, and the day-first layouts are written with
  // dashes. An unknown layout writes no characters, so the columns stay blank and the line keeps
  // its length.
  const std::vector<DateCase> cases = {
      {"YYYY/MM/DD", "1994/03/05"},
      {"dd/mm/yy", "  05-03-94"},
      {"DD.MM.YY", Copies(10, ' ')},  // a layout the host does not have
  };
  for (const DateCase& c : cases) {
    dateFormat = c.format;
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(lines[8].substr(26, 10), c.columns) << c.format;
    EXPECT_EQ(lines[8].size(), 79u);
  }
}

TEST_F(HeaderTest, ReplacementTextStandsInBothSectionsOfListedAreasOnly) {
  settings.replaceDescriptions = true;
  settings.replacementList = ParseAreaList("10-12", kAreaListMaximum);
  settings.replacementText =
      "Files in this area are provided as they are; test them before you run them. Really.";
  // The replacement is split like a stored description. Its 34th column ends "as", and "they"
  // would cross column 38, so the second half starts at column 36. It holds 38 characters, up to
  // column 73, and the rest of the text is dropped.
  const std::string h1 = "Files in this area are provided as    ";
  const std::string h2 = "they are; test them before you run the";

  std::vector<std::string> lines = Lines();
  ASSERT_EQ(lines.size(), 16u);
  // Lines are counted from 0: 8 and 9 belong to the popular file, 13 and 14 to the newest. A half
  // starts at index 39, after the left border, 36 columns of file data, the bar and a blank.
  for (size_t line : {8u, 13u}) EXPECT_EQ(lines[line].substr(39, 38), h1) << line;
  for (size_t line : {9u, 14u}) EXPECT_EQ(lines[line].substr(39, 38), h2) << line;

  // Area 12 is outside this list, so the stored descriptions return although replacement is still
  // switched on.
  settings.replacementList = ParseAreaList("13", kAreaListMaximum);
  lines = Lines();
  EXPECT_EQ(lines[8].substr(39, 38), "Shareware episode of the famous       ");
  EXPECT_EQ(lines[13].substr(39, 38), "Latest news of the board              ");

  // The reverse case: the area is listed but the switch is off. Both conditions must hold for the
  // replacement to show.
  settings.replacementList = ParseAreaList("12", kAreaListMaximum);
  settings.replaceDescriptions = false;
  EXPECT_EQ(Lines()[8].substr(39, 38), "Shareware episode of the famous       ");
}

TEST_F(HeaderTest, UnfilledNewestEntryShowsAsBlanksAndZerosWithoutNulBytes) {
  newest = FileSummary{};
  std::memset(popular.fileName, 0, sizeof popular.fileName);
  std::memcpy(popular.fileName, "AB", 2);  // zeros after a valid first character
  ASSERT_EQ(WriteAreaHeader(platform, Input(), "12.HDR", settings, [] {}), kNoError);
  const std::string bytes = platform.FileBytes("12.HDR");
  ASSERT_EQ(bytes.size(), 1296u);
  EXPECT_EQ(bytes.find('\0'), std::string::npos);
  // The two letters and ten blanks make up the 12 name columns; the 2 that follows is the first
  // digit of the size, so the zeros have not shifted the columns.
  EXPECT_EQ(bytes.substr(8 * 81, 15), "\xBA AB          2");
  EXPECT_EQ(bytes.substr(13 * 81, 79),
            Framed(Copies(13, ' ') + "         0    01-01-80 " + kBar + Copies(40, ' ')));
  EXPECT_EQ(bytes.substr(14 * 81, 79),
            Framed(" DwnLds:   0 Last access   01-01-80 " + kBar + Copies(40, ' ')));
}

TEST_F(HeaderTest, LineBreakingCodesInHostTextShowAsBlanks) {
  // CR, LF and Ctrl-Z in a stored name or description would cut the lines
  // of the file for the program that includes it.
  areaName = std::string("Up\rloads\n\x1A", 10);
  // Overwrites only the first four characters of "DOOM2.ZIP", so "2.ZIP" remains and the name
  // shows as "A  B2.ZIP". The description below likewise keeps its text from the tenth character
  // on.
  std::memcpy(popular.fileName, "A\r\nB", 4);
  std::memcpy(newest.description, "One\r\ntwo\x1A", 9);
  settings.titleFillChar = '\n';
  ASSERT_EQ(WriteAreaHeader(platform, Input(), "12.HDR", settings, [] {}), kNoError);
  const std::string bytes = platform.FileBytes("12.HDR");
  ASSERT_EQ(bytes.size(), 1296u);
  // Steps through the file in strides of 81 bytes. A control code let through would either be
  // found inside the 79 columns or push a line end away from its place.
  for (size_t line = 0; line < 16; ++line) {
    const std::string text = bytes.substr(line * 81, 79);
    // The explicit length 4 keeps the NUL in the set of characters searched for; without it the
    // string would end before the NUL.
    EXPECT_EQ(text.find_first_of(std::string("\r\n\x1A\0", 4)), std::string::npos) << line;
    EXPECT_EQ(bytes.substr(line * 81 + 79, 2), "\r\n") << line;
  }
  EXPECT_NE(bytes.find(" UP LOADS  "), std::string::npos);
  EXPECT_EQ(bytes.substr(8 * 81, 7), "\xBA A  B2");
  EXPECT_EQ(bytes.substr(13 * 81 + 39, 10), "One  two w");
}

TEST(SplitDescriptionTest, BreaksBeforeAWordThatRunsAcrossColumn38) {
  struct SplitCase {
    std::string what;
    std::string description;
    std::string h1, h2;
  };
  // The first half takes whole words up to column 38, and the blank at the break belongs to
  // neither half. With blanks missing from columns 2 to 39 the text is cut hard after column 38.
  // Only 75 columns count: in the last case 70 q, a blank and four of the ten r remain, so the
  // second half is 32 q, the blank, four r and one blank of padding.
  const std::vector<SplitCase> cases = {
      {"short text stands whole in H1", "Short one", "Short one" + Copies(29, ' '),
       Copies(38, ' ')},
      {"last blank in column 34", Copies(33, 'a') + " " + Copies(41, 'b'),
       Copies(33, 'a') + Copies(5, ' '), Copies(38, 'b')},
      {"no blank in the first 39 columns", Copies(39, 'x') + " tail", Copies(38, 'x'),
       "x tail" + Copies(32, ' ')},
      {"blank in column 39 is dropped", Copies(38, 'w') + " next", Copies(38, 'w'),
       "next" + Copies(34, ' ')},
      {"blank in column 38 needs no break", Copies(37, 'v') + " uvw", Copies(37, 'v') + " ",
       "uvw" + Copies(35, ' ')},
      {"a blank in column 1 is never a break", " " + Copies(74, 'z'), " " + Copies(37, 'z'),
       Copies(37, 'z') + " "},
      {"text beyond 75 columns is not shown", Copies(70, 'q') + " " + Copies(10, 'r'),
       Copies(38, 'q'), Copies(32, 'q') + " rrrr "},
  };
  for (const SplitCase& c : cases) {
    const DescriptionHalves halves = SplitDescription(c.description);
    EXPECT_EQ(halves.h1, c.h1) << c.what;
    EXPECT_EQ(halves.h2, c.h2) << c.what;
  }
}

// The lines go to the temporary file; the header appears only whole.
TEST_F(HeaderTest, StepRunsBetweenLinesWhileTheHeaderIsMadeUnderItsTemporaryName) {
  EXPECT_EQ(TemporaryHeaderName("12.HDR"), "12.HD$");
  EXPECT_EQ(TemporaryHeaderName("32767.HDR"), "32767.HD$");
  std::vector<size_t> sizesAtStep;
  ASSERT_EQ(WriteAreaHeader(platform, Input(), "12.HDR", settings,
                            [&] {
                              // No old header exists in this test, so the name must stay free
                              // through every step, including the last one, which runs before the
                              // rename.
                              EXPECT_FALSE(platform.FileExists("12.HDR"));
                              sizesAtStep.push_back(platform.FileBytes("12.HD$").size());
                            }),
            kNoError);
  std::vector<size_t> expected;
  for (size_t line = 1; line <= 16; ++line) expected.push_back(line * 81);  // the last: whole
  EXPECT_EQ(sizesAtStep, expected);
  EXPECT_EQ(platform.FileNames(), std::vector<std::string>{"12.HDR"});
  EXPECT_EQ(platform.FileBytes("12.HDR"), FileOf(Lines()));
}

// A file that holds the header as it would be written stays as it is, with
// a leftover of a header in the making removed; an old file that cannot be
// opened or read whole counts as different and gets the whole write.
TEST_F(HeaderTest, AFileHoldingTheHeaderIsKeptAndOneThatCannotBeReadIsWritten) {
  const std::string header = FileOf(Lines());
  // The final bytes are the same in every case, so they cannot tell a kept file from a rewritten
  // one. Only the log can: it is empty when nothing was changed, holds one delete when just the
  // leftover went, and a create and a put when the header was written again.
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> setUp;
    std::vector<std::string> log;
  } const cases[] = {
      {"the same bytes", [](FakePlatform&) {}, {}},
      {"the same, with a leftover",
       [](FakePlatform& p) { p.AddFile("12.HD$", "part"); },
       {"delete 12.HD$"}},
      {"the old file cannot be opened",
       [](FakePlatform& p) { p.FailOpen("12.HDR", kSharingViolation); },
       {"create 12.HD$", "put 12.HD$ 12.HDR"}},
      {"a read of the old file fails",
       [](FakePlatform& p) { p.FailReadAt("12.HDR", 1000, kDeviceIoError); },
       {"create 12.HD$", "put 12.HD$ 12.HDR"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fresh;
    fresh.AddFile("12.HDR", header);
    // Applied after the old header is in place. The read fault at 1000 lies inside the 1296 bytes,
    // so the comparison fails partway through a file whose earlier bytes match.
    c.setUp(fresh);
    EXPECT_EQ(WriteAreaHeader(fresh, Input(), "12.HDR", settings, [] {}), kNoError);
    EXPECT_EQ(fresh.Log(), c.log);
    EXPECT_EQ(fresh.FileNames(), std::vector<std::string>{"12.HDR"});
    EXPECT_EQ(fresh.FileBytes("12.HDR"), header);
    EXPECT_EQ(fresh.OpenFileCount(), 0u);
  }
}

// Whatever ends the writing before the header is in place, the old header
// stays as it was and nothing else is left: no temporary file, no file open.
TEST_F(HeaderTest, EveryFailureLeavesTheOldHeaderAsItWas) {
  struct Ended {};
  struct Case {
    const char* what;
    std::function<void(FakePlatform&)> fault;
    int throwAtStep;  // 0: the step never throws
    DosError error;
    // The step runs after each line but the last, and then once when the file is closed. A limit
    // of 200 bytes lets two lines (162 bytes) through and fails on the third (243), so two steps
    // run; a failing close comes after 15 steps and a failing rename after 16.
    int steps;           // how many steps ran
    const char* failed;  // the file the error concerns
  } const cases[] = {
      {"create fails", [](FakePlatform& p) { p.FailOpen("12.HD$", kAccessDenied); }, 0,
       kAccessDenied, 0, "12.HD$"},
      {"write fails", [](FakePlatform& p) { p.FailWriteBeyond("12.HD$", 200, kDiskFull); }, 0,
       kDiskFull, 2, "12.HD$"},
      {"write and close fail: the write's error counts",
       [](FakePlatform& p) {
         // The close fails as well but with another code, so the case shows which of the two
         // errors is returned.
         p.FailWriteBeyond("12.HD$", 200, kDiskFull);
         p.FailClose("12.HD$", kDeviceIoError);
       },
       0, kDiskFull, 2, "12.HD$"},
      {"close fails", [](FakePlatform& p) { p.FailClose("12.HD$", kDiskFull); }, 0, kDiskFull, 15,
       "12.HD$"},
      {"put in place fails", [](FakePlatform& p) { p.FailPutInPlace("12.HDR", kSharingViolation); },
       0, kSharingViolation, 16, "12.HDR"},
      {"the step ends the run", [](FakePlatform&) {}, 3, kNoError, 3, ""},
      {"the step after the last line ends the run", [](FakePlatform&) {}, 16, kNoError, 16, ""},
  };
  // Differs from the new header, so the file is not kept as identical and every case really enters
  // the writing path.
  const std::string old = "old header\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakePlatform fresh;
    fresh.AddFile("12.HDR", old);
    c.fault(fresh);
    int steps = 0;
    auto step = [&] {
      // Counts before it compares, so the throwing call is included in the steps, and a
      // throwAtStep of 0 never matches because the count starts at 1.
      if (++steps == c.throwAtStep) throw Ended{};
    };
    // With a throw there is no return value to look at, so the error and failed name of those
    // cases are not compared. The checks after this branch apply to both ways of ending.
    if (c.throwAtStep > 0) {
      EXPECT_THROW(WriteAreaHeader(fresh, Input(), "12.HDR", settings, step), Ended);
    } else {
      std::string failed;
      EXPECT_EQ(WriteAreaHeader(fresh, Input(), "12.HDR", settings, step, &failed), c.error);
      EXPECT_EQ(failed, c.failed);
    }
    EXPECT_EQ(steps, c.steps);
    EXPECT_EQ(fresh.FileNames(), std::vector<std::string>{"12.HDR"});
    EXPECT_EQ(fresh.FileBytes("12.HDR"), old);
    EXPECT_EQ(fresh.OpenFileCount(), 0u);
  }
}

}  // namespace
}  // namespace korviden
