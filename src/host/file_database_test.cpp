// The scan of ALLFILES.DAT over sample databases: what lands in the per-area
// tables and the grand totals, what the listener is told and in which order,
// and how damaged, short and failing files end.
#include "host/file_database.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"

namespace korviden {
namespace {

using sample_bbs::Bbs;
using sample_bbs::File;

// The defaults are chosen so that a lone file takes both summaries of its area: day 30000 is later
// than the day 0 of an unfilled summary, and 0 downloads equals its 0, which is enough because a
// tie goes to the later record. The size is fixed at 100, so byte totals come to 100 per counted
// file unless a test sets its own size.
File MakeFile(std::string name, int16_t area, uint16_t date = 30000, int16_t downloads = 0,
              int32_t tieBreak = 0) {
  File file;
  file.name = std::move(name);
  file.area = area;
  file.size = 100;
  file.date = date;
  file.downloads = downloads;
  file.tieBreak = tieBreak;
  return file;
}

// Two names give areas 1 and 2, and the tables then hold three entries because area 0 has one as
// well. The header's record count follows the number of files unless a test sets recordCount
// itself.
Bbs TwoAreas(std::vector<File> files) {
  Bbs bbs;
  bbs.areaNames = {"One", "Two"};
  bbs.files = std::move(files);
  return bbs;
}

// Keeps the calls in one list, so a test can compare their order as well as their content.
// FollowsRecords is left at its default of true, without which RecordCounted would not be asked
// for.
class Recorder : public ScanListener {
 public:
  std::vector<std::string> events;
  int steps = 0;
  // Set to false for large databases, where up to three strings per record would pile up unused;
  // steps, lastK and lastTotal are still kept.
  bool keepEvents = true;

  // Goes up for records that are then skipped too, such as marked ones or those of an area outside
  // the tables, so it tells how many records were passed rather than how many counted.
  void BetweenRecords() override { ++steps; }
  void RecordCounted(int32_t k, int32_t total, std::string_view name) override {
    if (keepEvents) {
      events.push_back("count " + std::to_string(k) + "/" + std::to_string(total) + " [" +
                       std::string(name) + "]");
    }
    lastK = k;
    lastTotal = total;
  }
  // The call does not say which of the two summaries is replaced, so a file that takes both leaves
  // two identical lines.
  void SummaryReplaced(std::string_view name) override {
    if (keepEvents) events.push_back("take [" + std::string(name) + "]");
  }
  // From the latest record that counted. A skipped record leaves them as they were, and they stay
  // 0 when nothing counts.
  int32_t lastK = 0, lastTotal = 0;
};

// Everything one scan needs, meant to be used for a single scan: Scan creates the tables afresh,
// but grand and the listener's events would carry over from an earlier one. Tests therefore build
// a new ScanRun for each case.
struct ScanRun {
  FakePlatform platform;
  RunSettings settings;
  HostInfo info;
  AreaTables tables;
  GrandTotals grand;
  Recorder listener;

  // Fills in only the two fields of info that these tests rely on, without going through
  // MAKEWILD.DAT. It must run before Scan(), which takes the area count from info, and before
  // AllFilesName(), which takes the directory from it.
  void Install(const Bbs& bbs) {
    InstallBbs(platform, bbs);
    info.fileDbDirectory = bbs.fileDbDirectory;
    info.areaCount = sample_bbs::AreaCount(bbs);
  }
  // Scans what is already installed. Tests that damage the file or plant a fault call Install,
  // make the change and then use this overload, since Scan(bbs) would install the sample again
  // first.
  DosError Scan() {
    tables.Create(info.areaCount);
    return ScanFileDatabase(platform, info, settings, tables, grand, listener);
  }
  DosError Scan(const Bbs& bbs) {
    Install(bbs);
    return Scan();
  }
  // Joined without adding a separator, so the directory must end in a backslash, as "C:\NOWHERE\"
  // does further down.
  std::string AllFilesName() const { return info.fileDbDirectory + "ALLFILES.DAT"; }
};

// Also cuts: a text longer than width loses its tail, just as a shorter one gains blanks.
std::string Padded(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}
// The length is given because the field has no terminating zero: a 12-character name fills it
// completely, and reading it as a C string would run on into the next field.
std::string Name(const FileSummary& summary) {
  return std::string(summary.fileName, 12);
}
std::string Description(const FileSummary& summary) {
  return std::string(summary.description, kDescriptionLength);
}
bool AllZero(const void* bytes, size_t size) {
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < size; ++i) {
    if (p[i] != 0) return false;
  }
  return true;
}
// Compares field by field, since the struct has padding bytes between its members whose values
// mean nothing. A file stored with an empty name does not pass for unfilled, because its name
// field holds blanks, not zero bytes.
bool Unfilled(const FileSummary& s) {
  return s.fileSize == 0 && AllZero(s.fileName, sizeof s.fileName) && s.fileDate.days == 0 &&
         s.tieBreakValue == 0 && s.lastAccessDate.days == 0 &&
         AllZero(s.description, sizeof s.description) && s.downloadCount == 0;
}

// FIRST.ZIP and SECOND.ZIP are each the first of their area and take both summaries, giving two
// "take" lines apiece. THIRD.ZIP has an earlier day (29000 against 30000) but more downloads (9
// against 5), so it takes only the popular one. Area 1 then sums to 1000 + 50 = 1050 bytes and the
// whole BBS to 1300.
TEST(ScanFileDatabase, CountsFilesPerAreaAndTellsTheListenerInOrder) {
  File first = MakeFile("FIRST.ZIP", 1, 30000, 5);
  first.size = 1000;
  first.description = "The first file";
  first.lastAccess = 0x1234;
  first.tieBreak = 7;
  File second = MakeFile("SECOND.ZIP", 2, 30000, 1);
  second.size = 250;
  File third = MakeFile("THIRD.ZIP", 1, 29000, 9);  // older, but more downloads
  third.size = 50;
  ScanRun run;
  ASSERT_EQ(run.Scan(TwoAreas({first, second, third})), kNoError);

  EXPECT_EQ(run.listener.events,
            (std::vector<std::string>{"count 1/3 [FIRST.ZIP   ]", "take [FIRST.ZIP   ]",
                                      "take [FIRST.ZIP   ]", "count 2/3 [SECOND.ZIP  ]",
                                      "take [SECOND.ZIP  ]", "take [SECOND.ZIP  ]",
                                      "count 3/3 [THIRD.ZIP   ]", "take [THIRD.ZIP   ]"}));
  EXPECT_EQ(run.listener.steps, 3);

  ASSERT_EQ(run.tables.size(), 3u);
  EXPECT_FALSE(run.tables.totals[0].hasFiles);
  EXPECT_EQ(run.tables.totals[1].fileCount, 2);
  EXPECT_EQ(run.tables.totals[1].byteTotal, 1050);
  EXPECT_TRUE(run.tables.totals[1].hasFiles);
  EXPECT_EQ(run.tables.totals[2].fileCount, 1);
  EXPECT_EQ(run.grand.totalFiles, 3);
  EXPECT_EQ(run.grand.totalBytes, 1300);

  const FileSummary& newest = run.tables.newestFile[1];
  EXPECT_EQ(newest.fileSize, 1000);
  EXPECT_EQ(Name(newest), "FIRST.ZIP   ");
  EXPECT_EQ(newest.fileDate.days, 30000);
  EXPECT_EQ(newest.tieBreakValue, 7);
  EXPECT_EQ(newest.lastAccessDate.days, 0x1234);
  EXPECT_EQ(Description(newest), "The first file" + std::string(75 - 14, ' '));
  EXPECT_EQ(newest.downloadCount, 5);
  EXPECT_EQ(Name(run.tables.popularFile[1]), "THIRD.ZIP   ");
  EXPECT_EQ(run.tables.popularFile[1].downloadCount, 9);
  EXPECT_EQ(run.platform.OpenFileCount(), 0u);
}

// An abort between records ends the run by throwing: the scan closes its
// file on the way out.
TEST(ScanFileDatabase, StepThatEndsTheRunLeavesTheFileClosed) {
  // A type of its own, unrelated to std::exception, so that the test passes only if the listener's
  // exception comes out of the scan unchanged.
  struct Ended {};
  struct Aborting : ScanListener {
    void BetweenRecords() override { throw Ended{}; }
  } aborting;
  ScanRun run;
  run.Install(TwoAreas({MakeFile("ONE.ZIP", 1), MakeFile("TWO.ZIP", 2)}));
  // Done by hand because this test calls ScanFileDatabase directly, to pass its own listener, and
  // so goes round ScanRun::Scan, which would create the tables.
  run.tables.Create(run.info.areaCount);
  EXPECT_THROW(
      ScanFileDatabase(run.platform, run.info, run.settings, run.tables, run.grand, aborting),
      Ended);
  EXPECT_EQ(run.platform.OpenFileCount(), 0u);
}

// The file still holds one whole record each time, so it is the header's count that stops the
// scan, not the end of the file.
TEST(ScanFileDatabase, NoRecordsWhenTheCountIsZeroOrNegative) {
  for (int32_t count : {0, -1, INT32_MIN}) {
    SCOPED_TRACE(count);
    Bbs bbs = TwoAreas({MakeFile("A.ZIP", 1)});
    bbs.recordCount = count;
    ScanRun run;
    ASSERT_EQ(run.Scan(bbs), kNoError);
    EXPECT_EQ(run.listener.steps, 0);
    EXPECT_TRUE(run.listener.events.empty());
    EXPECT_FALSE(run.tables.totals[1].hasFiles);
    EXPECT_EQ(run.grand.totalFiles, 0);
  }
}

// The marked file has the later day and more downloads, so it would win both summaries if it took
// part. The kept file is still reported as 2/2: record numbers are positions in the file, not a
// tally of files counted.
TEST(ScanFileDatabase, MarkedRecordsTakeNoPartButCountAsRecordsRead) {
  File deleted = MakeFile("GONE.ZIP", 1, 40000, 100);
  // A test of the low byte alone would read this mark as zero and count the file; the whole 32-bit
  // value has to be looked at.
  deleted.recordMark = 0x01000000;  // only the last of the four bytes set
  ScanRun run;
  ASSERT_EQ(run.Scan(TwoAreas({deleted, MakeFile("KEPT.ZIP", 1)})), kNoError);
  EXPECT_EQ(run.listener.events,
            (std::vector<std::string>{"count 2/2 [KEPT.ZIP    ]", "take [KEPT.ZIP    ]",
                                      "take [KEPT.ZIP    ]"}));
  EXPECT_EQ(run.listener.steps, 2);
  EXPECT_EQ(run.tables.totals[1].fileCount, 1);
  EXPECT_EQ(run.grand.totalFiles, 1);
}

// With two areas the valid numbers are 0 to 2, so -1, 3 and 32767 fall just outside and far
// outside. The three skipped files still use up record numbers 2 to 4, which is why the reports
// jump from 1/5 to 5/5, and they add nothing to the grand totals: 2 files of 100 bytes make 200.
TEST(ScanFileDatabase, AreaZeroCountsAndAreasOutsideTheTablesAreSkipped) {
  ScanRun run;
  ASSERT_EQ(run.Scan(TwoAreas({MakeFile("ZERO.ZIP", 0), MakeFile("NEG.ZIP", -1),
                               MakeFile("BEYOND.ZIP", 3), MakeFile("FAR.ZIP", 32767),
                               MakeFile("TWO.ZIP", 2)})),
            kNoError);
  EXPECT_EQ(run.listener.steps, 5);
  EXPECT_EQ(run.listener.events,
            (std::vector<std::string>{"count 1/5 [ZERO.ZIP    ]", "take [ZERO.ZIP    ]",
                                      "take [ZERO.ZIP    ]", "count 5/5 [TWO.ZIP     ]",
                                      "take [TWO.ZIP     ]", "take [TWO.ZIP     ]"}));
  EXPECT_TRUE(run.tables.totals[0].hasFiles);
  EXPECT_EQ(Name(run.tables.newestFile[0]), "ZERO.ZIP    ");
  EXPECT_EQ(run.grand.totalFiles, 2);
  EXPECT_EQ(run.grand.totalBytes, 200);
}

// With no tables even area 0 is out of range. The records are still stepped through, so the scan
// ends normally with nothing counted rather than with an error.
TEST(ScanFileDatabase, NoTablesWhenTheAreaCountIsNegative) {
  Bbs bbs = TwoAreas({MakeFile("A.ZIP", 0), MakeFile("B.ZIP", 1)});
  bbs.areaCount = -5;
  ScanRun run;
  ASSERT_EQ(run.Scan(bbs), kNoError);
  EXPECT_EQ(run.tables.size(), 0u);
  EXPECT_EQ(run.listener.steps, 2);
  EXPECT_EQ(run.grand.totalFiles, 0);
}

// Several cases put the expected winner first, which shows that a later record does not replace it
// merely by being later. Day 0xFFFF is tried in both orders because as a signed number it would be
// -1 and lose to 0x7FFF. The tie-break is the other way round: -1 read as unsigned would be
// 4294967295 and beat 1.
TEST(ScanFileDatabase, NewestFileByUnsignedDateThenTieBreakLaterRecordWinsTies) {
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* newest;
  };
  const Case cases[] = {
      {"later day wins", {MakeFile("NEW", 1, 30001), MakeFile("OLD", 1, 30000)}, "NEW"},
      {"0xFFFF is later than 0x7FFF",
       {MakeFile("FFFF", 1, 0xFFFF), MakeFile("7FFF", 1, 0x7FFF)},
       "FFFF"},
      {"0xFFFF after 0x7FFF", {MakeFile("7FFF", 1, 0x7FFF), MakeFile("FFFF", 1, 0xFFFF)}, "FFFF"},
      {"same day, greater tie-break",
       {MakeFile("BIG", 1, 30000, 0, 9), MakeFile("SMALL", 1, 30000, 0, 3)},
       "BIG"},
      {"same day, tie-break compared signed",
       {MakeFile("POS", 1, 30000, 0, 1), MakeFile("NEG", 1, 30000, 0, -1)},
       "POS"},
      {"same day and tie-break: the later record",
       {MakeFile("EARLY", 1, 30000, 0, 4), MakeFile("LATE", 1, 30000, 0, 4)},
       "LATE"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanRun run;
    ASSERT_EQ(run.Scan(TwoAreas(c.files)), kNoError);
    EXPECT_EQ(Name(run.tables.newestFile[1]), Padded(c.newest, 12));
  }
}

// An empty summary is compared as if it held zeros. Day 0 ties with its day, but tie-break -1 is
// less than 0, so the newest file is not taken, and -32768 downloads lose to 0. An area can thus
// have hasFiles set while both summaries are unfilled, and whoever reads them must allow for that.
TEST(ScanFileDatabase, SummariesStayUnfilledForADay0NegativeTieAndNegativeDownloads) {
  ScanRun run;
  // 0x8000 downloads is -32768, less than the zero of an unfilled summary.
  ASSERT_EQ(run.Scan(TwoAreas({MakeFile("ODD.ZIP", 1, 0, INT16_MIN, -1)})), kNoError);
  EXPECT_EQ(run.listener.events, std::vector<std::string>{"count 1/1 [ODD.ZIP     ]"});
  EXPECT_TRUE(run.tables.totals[1].hasFiles);
  EXPECT_TRUE(Unfilled(run.tables.newestFile[1]));
  EXPECT_TRUE(Unfilled(run.tables.popularFile[1]));
}

// The count is signed: 0x8000 is -32768 and loses to 0, where an unsigned comparison would make it
// 32768 and let it win. The days are all equal here, so they cannot sway the result.
TEST(ScanFileDatabase, MostPopularBySignedCountLaterRecordWinsTies) {
  struct Case {
    const char* what;
    std::vector<File> files;
    const char* popular;
  };
  const Case cases[] = {
      {"more downloads", {MakeFile("MANY", 1, 1, 50), MakeFile("FEW", 1, 1, 10)}, "MANY"},
      {"equal: the later one", {MakeFile("EARLY", 1, 1, 7), MakeFile("LATE", 1, 1, 7)}, "LATE"},
      {"0x8000 is less than 0",
       {MakeFile("ZERO", 1, 1, 0), MakeFile("8000", 1, 1, INT16_MIN)},
       "ZERO"},
      {"0x7FFF is the most",
       {MakeFile("7FFF", 1, 1, INT16_MAX), MakeFile("100", 1, 1, 100)},
       "7FFF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanRun run;
    ASSERT_EQ(run.Scan(TwoAreas(c.files)), kNoError);
    EXPECT_EQ(Name(run.tables.popularFile[1]), Padded(c.popular, 12));
  }
}

// Counting and winning are separate: each file here enters the totals, and only its right to a
// summary depends on the settings. Any nonzero mark byte bars it unless allowMarkedFiles is set,
// and bit 0x40 of the flags bars it unless allowFlaggedFiles is set. The other flag bits, tried
// together as 0xFFBF, have no effect, and a file with both hindrances needs both settings.
TEST(ScanFileDatabase, MarkedAndFlaggedFilesCountButWinOnlyWhenAllowed) {
  struct Case {
    uint8_t mark;
    uint16_t flags;
    bool allowMarked, allowFlagged;
    bool eligible;
  };
  const Case cases[] = {
      {0, 0, false, false, true},    {1, 0, false, false, false},
      {0xFF, 0, true, false, true},  {0, 0x40, false, false, false},
      {0, 0x40, false, true, true},  {0, 0xFFBF, false, false, true},  // all but 0x40
      {1, 0x40, true, false, false}, {1, 0x40, false, true, false},
      {1, 0x40, true, true, true},
  };
  for (const Case& c : cases) {
    // The mark is turned into an int because a uint8_t would be printed as a character.
    SCOPED_TRACE(testing::Message() << "mark " << int{c.mark} << " flags " << c.flags << " allow "
                                    << c.allowMarked << c.allowFlagged);
    File file = MakeFile("ODD.ZIP", 1, 30000, 10);
    file.mark = c.mark;
    file.flags = c.flags;
    ScanRun run;
    run.settings.allowMarkedFiles = c.allowMarked;
    run.settings.allowFlaggedFiles = c.allowFlagged;
    ASSERT_EQ(run.Scan(TwoAreas({file})), kNoError);
    EXPECT_EQ(run.tables.totals[1].fileCount, 1);
    EXPECT_EQ(run.grand.totalFiles, 1);
    EXPECT_TRUE(run.tables.totals[1].hasFiles);
    // Day 30000 and 10 downloads beat an empty summary easily, so when one stays unfilled,
    // eligibility is the reason.
    EXPECT_EQ(Unfilled(run.tables.newestFile[1]), !c.eligible);
    EXPECT_EQ(Unfilled(run.tables.popularFile[1]), !c.eligible);
  }
}

// The length byte decides how much of the stored text is valid, and the rest becomes blanks:
// length 0 gives an all-blank field although text is stored. A length of 255 counts as the full
// width, so "x" is followed by the 74 zero bytes stored after it, not by blanks. Blanks inside or
// at the start of a text are kept.
TEST(ScanFileDatabase, NameAndDescriptionLengthBytesAreCutToTheirFields) {
  struct Case {
    std::string name;
    // Left empty, the length byte is the one the sample database writes by itself; a value
    // overrides it to set the byte and the text at odds.
    std::optional<uint8_t> nameLength;
    std::string description;
    std::optional<uint8_t> descriptionLength;
    std::string nameField;
    std::string descriptionField;
  };
  const std::string longText(80, 'd');
  const Case cases[] = {
      {"ABC.ZIP", 0, "Text", 0, std::string(12, ' '), std::string(75, ' ')},
      {"LONGFILENAME.ZIP", std::nullopt, longText, std::nullopt, "LONGFILENAME",
       std::string(75, 'd')},
      {"ABCDEFGHIJKL", 255, "x", 255, "ABCDEFGHIJKL", "x" + std::string(74, '\0')},
      {"A B.C", std::nullopt, " lead", std::nullopt, "A B.C       ",
       " lead" + std::string(70, ' ')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    File file = MakeFile(c.name, 1, 30000, 1);
    file.nameLength = c.nameLength;
    file.description = c.description;
    file.descriptionLength = c.descriptionLength;
    ScanRun run;
    ASSERT_EQ(run.Scan(TwoAreas({file})), kNoError);
    ASSERT_FALSE(run.listener.events.empty());
    EXPECT_EQ(run.listener.events[0], "count 1/1 [" + c.nameField + "]");
    EXPECT_EQ(Name(run.tables.newestFile[1]), c.nameField);
    EXPECT_EQ(Description(run.tables.popularFile[1]), c.descriptionField);
  }
}

// The header promises 10 records and the file holds 3. This counts as a normal end, not an error,
// and the listener hears 3/3, so a progress display still reaches its end.
TEST(ScanFileDatabase, EndsAtTheRealEndWhenTheCountPromisesMore) {
  Bbs bbs = TwoAreas({MakeFile("A", 1), MakeFile("B", 1), MakeFile("C", 2)});
  bbs.recordCount = 10;
  ScanRun run;
  ASSERT_EQ(run.Scan(bbs), kNoError);
  EXPECT_EQ(run.listener.steps, 3);
  // The end is seen with the first block, so the total is the records present.
  EXPECT_EQ(run.listener.events.back(), "take [C           ]");
  EXPECT_EQ(run.listener.lastK, 3);
  EXPECT_EQ(run.listener.lastTotal, 3);
  EXPECT_EQ(run.grand.totalFiles, 3);
}

// With the header as record 0, two files take up bytes 0 to 947, and the fault sits on byte 948,
// the first of the third record. A scan that always asked for a full block would run into it.
TEST(ScanFileDatabase, ReadsOnlyTheRecordsCounted) {
  Bbs bbs = TwoAreas({MakeFile("A", 1), MakeFile("B", 1), MakeFile("C", 2)});
  bbs.recordCount = 2;
  ScanRun run;
  run.Install(bbs);
  // A fault in the third record shows that it is not even asked for.
  run.platform.FailReadAt(run.AllFilesName(), 3 * kFileRecordSize, kDeviceIoError);
  ASSERT_EQ(run.Scan(), kNoError);
  EXPECT_EQ(run.listener.steps, 2);
  EXPECT_EQ(run.grand.totalFiles, 2);
  EXPECT_FALSE(run.tables.totals[2].hasFiles);
}

// One byte off the end leaves record 2 with 315 of its 316 bytes, while the header still promises
// two. The scan drops the partial record and gives the total as 1.
TEST(ScanFileDatabase, ALastRecordCutShortIsIgnored) {
  ScanRun run;
  run.Install(TwoAreas({MakeFile("A", 1), MakeFile("B", 2)}));
  std::string bytes = run.platform.FileBytes(run.AllFilesName());
  bytes.resize(bytes.size() - 1);
  run.platform.AddFile(run.AllFilesName(), bytes);
  ASSERT_EQ(run.Scan(), kNoError);
  EXPECT_EQ(run.listener.steps, 1);
  EXPECT_EQ(run.listener.lastTotal, 1);
  EXPECT_TRUE(run.tables.totals[1].hasFiles);
  EXPECT_FALSE(run.tables.totals[2].hasFiles);
}

// The count ends with the twelfth byte of the file, so 11 bytes are one too few. The filler is
// 0x01 rather than zero so that a count pieced together from the bytes present would not be 0 and
// pass by luck.
TEST(ScanFileDatabase, AFileTooShortForTheRecordCountIsEmpty) {
  for (size_t size : {0, 1, 11}) {
    SCOPED_TRACE(size);
    ScanRun run;
    run.Install(TwoAreas({MakeFile("A", 1)}));
    run.platform.AddFile(run.AllFilesName(), std::string(size, '\x01'));
    ASSERT_EQ(run.Scan(), kNoError);
    EXPECT_EQ(run.listener.steps, 0);
    EXPECT_EQ(run.platform.OpenFileCount(), 0u);
  }
}

TEST(ScanFileDatabase, CountIsReadFromTheHeaderAlone) {
  // Twelve header bytes promising one record, and nothing after them.
  ScanRun run;
  run.Install(TwoAreas({}));
  // The length 12 is needed because the text begins with a zero byte, where a plain C string would
  // end at once and leave the file empty. The count is stored low byte first, so these last four
  // bytes read as 1.
  run.platform.AddFile(run.AllFilesName(), std::string("\0\0\0\0\0\0\0\0\x01\0\0\0", 12));
  ASSERT_EQ(run.Scan(), kNoError);
  EXPECT_EQ(run.listener.steps, 0);
}

// Even i goes to area 1 and odd i to area 2. There are 2058 files, so the last one, i = 2057, wins
// area 2 and the one before it, 2056, wins area 1. A record lost or read twice at a block boundary
// would upset the totals, since the sizes run from 0 to 2057 and add up to 2116653.
TEST(ScanFileDatabase, ReadsAcrossBlockBoundaries) {
  // Two whole blocks and part of a third; every file of area n is newer and
  // more downloaded than the one before it, so the last one wins.
  const int32_t files = static_cast<int32_t>(2 * kRecordsPerBlock + 10);
  Bbs bbs = TwoAreas({});
  for (int32_t i = 0; i < files; ++i) {
    File file = MakeFile("F" + std::to_string(i), static_cast<int16_t>(1 + i % 2),
                         static_cast<uint16_t>(20000 + i), static_cast<int16_t>(i));
    file.size = i;
    bbs.files.push_back(file);
  }
  ScanRun run;
  run.listener.keepEvents = false;
  ASSERT_EQ(run.Scan(bbs), kNoError);
  EXPECT_EQ(run.listener.steps, files);
  EXPECT_EQ(run.listener.lastK, files);
  EXPECT_EQ(run.listener.lastTotal, files);
  EXPECT_EQ(run.grand.totalFiles, files);
  EXPECT_EQ(run.grand.totalBytes, double(files) * (files - 1) / 2);
  EXPECT_EQ(run.tables.totals[1].fileCount + run.tables.totals[2].fileCount, files);
  EXPECT_EQ(Name(run.tables.newestFile[1]), Padded("F" + std::to_string(files - 2), 12));
  EXPECT_EQ(Name(run.tables.popularFile[2]), Padded("F" + std::to_string(files - 1), 12));
}

// The first block comes back full, which says nothing about where the file ends, so its records
// are reported against the promised 2026. The second block comes up short, and from its first
// record on the total is the 1026 present.
TEST(ScanFileDatabase, TotalFallsToTheRecordsPresentOnceTheEndIsSeen) {
  const int32_t files = static_cast<int32_t>(kRecordsPerBlock + 2);
  Bbs bbs = TwoAreas(std::vector<File>(files, MakeFile("SAME", 1)));
  bbs.recordCount = files + 1000;
  ScanRun run;
  ASSERT_EQ(run.Scan(bbs), kNoError);
  const std::vector<std::string>& events = run.listener.events;
  const std::string name = "[SAME        ]";
  // The files are identical, so each one ties with the one before it and takes both summaries,
  // which makes three events per record. Record k's count line is therefore at index 3 * (k - 1):
  // record 1023, the last of the first block, is at 3066, and record 1024 at 3069.
  ASSERT_EQ(events.size(), 3u * files);
  EXPECT_EQ(events[0], "count 1/" + std::to_string(files + 1000) + " " + name);
  // The first block holds the header record too.
  const size_t inFirstBlock = kRecordsPerBlock - 1;
  const size_t lastOfFirstBlock = 3 * (inFirstBlock - 1);
  EXPECT_EQ(events[lastOfFirstBlock], "count " + std::to_string(inFirstBlock) + "/" +
                                          std::to_string(files + 1000) + " " + name);
  EXPECT_EQ(events[lastOfFirstBlock + 3],
            "count " + std::to_string(inFirstBlock + 1) + "/" + std::to_string(files) + " " + name);
  EXPECT_EQ(run.listener.lastK, files);
  EXPECT_EQ(run.listener.lastTotal, files);
}

// One fault for each stage of the scan: open, first read, a record, close. The error must come
// back as it was given, and no file may be left open, even after a failed read.
TEST(ScanFileDatabase, ReturnsTheErrorOfAMissingOrFailingFile) {
  const Bbs bbs = TwoAreas({MakeFile("A", 1), MakeFile("B", 1)});
  struct Case {
    const char* what;
    std::function<void(ScanRun&)> fault;
    DosError error;
  } const cases[] = {
      {"missing", [](ScanRun& run) { run.platform.RemoveFile(run.AllFilesName()); }, kFileNotFound},
      {"no directory", [](ScanRun& run) { run.info.fileDbDirectory = "C:\\NOWHERE\\"; },
       kPathNotFound},
      {"held", [](ScanRun& run) { run.platform.FailOpen(run.AllFilesName(), kSharingViolation); },
       kSharingViolation},
      {"header read",
       [](ScanRun& run) { run.platform.FailReadAt(run.AllFilesName(), 0, kDeviceIoError); },
       kDeviceIoError},
      {"record read",
       [](ScanRun& run) {
         run.platform.FailReadAt(run.AllFilesName(), 2 * kFileRecordSize, kDeviceIoError);
       },
       kDeviceIoError},
      {"close", [](ScanRun& run) { run.platform.FailClose(run.AllFilesName(), kAccessDenied); },
       kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScanRun run;
    run.Install(bbs);
    // Must come after Install, which would otherwise put the file and the directory back in order.
    c.fault(run);
    EXPECT_EQ(run.Scan(), c.error);
    EXPECT_EQ(run.platform.OpenFileCount(), 0u);
  }
}

// With the header in the first block, the second begins at record 1024, and the fault at record
// 1027 lies inside it. The first read succeeds, so this shows that an error is not mistaken for
// the end of the file once records have been taken.
TEST(ScanFileDatabase, AReadFaultInALaterBlockIsReported) {
  const int32_t files = static_cast<int32_t>(kRecordsPerBlock + 5);
  ScanRun run;
  run.Install(TwoAreas(std::vector<File>(files, MakeFile("SAME", 1))));
  run.platform.FailReadAt(run.AllFilesName(), (kRecordsPerBlock + 3) * kFileRecordSize,
                          kDeviceIoError);
  EXPECT_EQ(run.Scan(), kDeviceIoError);
  EXPECT_EQ(run.platform.OpenFileCount(), 0u);
}

// Entries are changed before the second Create to show that old contents do not survive it. Merely
// resizing the vectors would keep them and add zeroed entries only at the end. The argument is the
// highest area number, so 3 gives four entries, 0 gives one and -1 gives none.
TEST(AreaTables, CreateMakesZeroedEntriesForAreasZeroToN) {
  AreaTables tables;
  tables.Create(2);
  tables.totals[1].hasFiles = true;
  tables.newestFile[2].fileSize = 5;
  tables.Create(3);
  ASSERT_EQ(tables.size(), 4u);
  EXPECT_EQ(tables.newestFile.size(), 4u);
  EXPECT_EQ(tables.popularFile.size(), 4u);
  EXPECT_FALSE(tables.totals[1].hasFiles);
  EXPECT_TRUE(Unfilled(tables.newestFile[2]));
  tables.Create(0);
  EXPECT_EQ(tables.size(), 1u);
  tables.Create(-1);
  EXPECT_EQ(tables.size(), 0u);
}

}  // namespace
}  // namespace korviden
