// Whole runs of the program inside the test process, on sample BBSs put into
// the in-memory platform: which header files exist afterwards, what every
// ending writes, and the memory check.
#include "run/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/main_screen.h"
#include "fixtures.h"
#include "identity.h"
#include "run/command_line.h"
#include "run/error_exits.h"

namespace korviden {
namespace {

using sample_bbs::Bbs;
using sample_bbs::DayNumber;
using sample_bbs::File;

std::string TitleLine() {
  return std::string(kProgramTitle) + ", " + std::string(kMakerNotice) + "\r\n";
}

// Five areas: 3 is excluded, 4 has no files, 5 only ineligible ones.
Bbs SampleBbs() {
  Bbs bbs;
  bbs.areaNames = {"General Utilities", "Games & more", "Excluded", "Empty", "Marked only"};
  bbs.config.selection = "EXCLUDE 3";
  File f;
  f.name = "PKTOOL.ZIP";
  f.size = 202574;
  f.area = 1;
  f.date = DayNumber(1994, 3, 5);
  f.lastAccess = DayNumber(1995, 1, 2);
  f.downloads = 154;
  f.description = "Archive tools for the BBS";
  bbs.files.push_back(f);
  f.name = "NEWEST.ZIP";
  f.size = 1000;
  f.date = DayNumber(1995, 6, 1);
  f.downloads = 3;
  bbs.files.push_back(f);
  f.name = "GAME.ZIP";
  f.area = 2;
  f.size = 5000;
  bbs.files.push_back(f);
  f.name = "HIDDEN.ZIP";
  f.area = 3;
  bbs.files.push_back(f);
  f.name = "MARKED.ZIP";
  f.area = 5;
  f.mark = 1;
  bbs.files.push_back(f);
  return bbs;
}

struct ProgramRun {
  FakePlatform platform;
  int status = -1;
  void Start(const std::string& tail) { status = RunProgram(platform, tail); }
};

TEST(RunSequence, QuietRunWritesHeadersOfSelectedAreasWithFiles) {
  ProgramRun run;
  run.platform.SetTerminal(false);
  InstallBbs(run.platform, SampleBbs());
  run.platform.AddFile("3.HDR", "old");
  run.platform.AddFile("4.hdr", "old");
  run.platform.AddFile("6.HDR", "beyond N: stays");
  run.Start("pellmore -q");

  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.platform.Stdout(), TitleLine() + "Processing, please wait... ");
  EXPECT_EQ(run.platform.Stderr(), "");
  EXPECT_TRUE(run.platform.FileExists("1.HDR"));
  EXPECT_TRUE(run.platform.FileExists("2.HDR"));
  EXPECT_FALSE(run.platform.FileExists("3.HDR"));  // excluded: the old one is gone
  EXPECT_FALSE(run.platform.FileExists("4.HDR"));  // no files
  EXPECT_TRUE(run.platform.FileExists("5.HDR"));   // files, none eligible: 6 lines
  EXPECT_TRUE(run.platform.FileExists("6.HDR"));
  EXPECT_EQ(run.platform.FileBytes("1.HDR").size(), 16u * 81u);
  EXPECT_EQ(run.platform.FileBytes("5.HDR").size(), 6u * 81u);
  EXPECT_EQ(run.platform.OpenFileCount(), 0u);
  EXPECT_EQ(run.platform.PresentCount(), 0);
}

// Another run holds the directory: this one ends at once, in either mode,
// before it reads the file database, with status 1, no pause and no
// screen, and touches no file: the old headers and a leftover of a header
// in the making stay. Before the lock the host files are read, after it
// nothing.
TEST(RunSequence, ASecondRunInTheDirectoryEndsAtOnceTouchingNothing) {
  for (const char* tail : {"pellmore -q", "pellmore"}) {
    SCOPED_TRACE(tail);
    ProgramRun run;
    const Bbs bbs = SampleBbs();
    InstallBbs(run.platform, bbs);
    run.platform.AddFile("1.HDR", "old");
    run.platform.AddFile("3.HDR", "old, excluded");
    run.platform.AddFile("2.HD$", "left over");
    run.platform.HoldLockElsewhere("KORVIDEN.LCK");
    run.Start(tail);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.platform.Stdout(), TitleLine());
    EXPECT_EQ(run.platform.Stderr(), "korviden: another run is writing the headers in \n");
    EXPECT_EQ(run.platform.Log(), std::vector<std::string>());
    EXPECT_EQ(run.platform.FileBytes("1.HDR"), "old");
    EXPECT_EQ(run.platform.FileBytes("3.HDR"), "old, excluded");
    EXPECT_EQ(run.platform.FileBytes("2.HD$"), "left over");
    EXPECT_EQ(run.platform.Now(), 1000u) << "no pause";
    EXPECT_EQ(run.platform.PresentCount(), 0);
    const std::vector<std::string>& trace = run.platform.Trace();
    EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [&](const std::string& step) {
      return step.find("ALLFILES.DAT") != std::string::npos;
    })) << "the file database is not read";
  }
}

// Old files of the header directory: what a run killed outright left of a
// header in the making goes, whether or not its area gets a header now;
// other names stay. An old file that cannot be deleted is named, unless it
// was not there at all, and the run goes on.
TEST(RunSequence, OldFilesThatCannotBeDeletedAreNamed) {
  ProgramRun run;
  run.platform.SetTerminal(false);
  InstallBbs(run.platform, SampleBbs());
  for (const char* name :
       {"1.HD$", "3.HD$", "4.hd$", "3.HDR", "4.HDR", "X.HD$", "1.HDX", "7.HD$"}) {
    run.platform.AddFile(name, "old");
  }
  run.platform.FailDelete("3.HDR", DosError(kAccessDenied.number(), 1));
  run.platform.FailDelete("4.HD$", DosError(kSharingViolation.number(), 16));
  run.platform.FailDelete("4.HDR", kFileNotFound);
  run.Start("PELLMORE -Q");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.platform.Stderr(),
            "korviden: warning: cannot delete the old header 3.HDR: 3.HDR: system error 1\n"
            "korviden: warning: cannot delete the unfinished header 4.HD$: 4.HD$: system "
            "error 16\n");
  std::vector<std::string> here;
  for (const std::string& name : run.platform.FileNames()) {
    if (name.find(':') == std::string::npos && name != "PELLMORE.CFG") here.push_back(name);
  }
  const std::vector<std::string> expected = {"1.HDR", "1.HDX", "2.HDR", "3.HDR",        "4.HDR",
                                             "4.hd$", "5.HDR", "7.HD$", "KORVIDEN.LCK", "X.HD$"};
  EXPECT_EQ(here, expected);
  EXPECT_EQ(run.platform.FileBytes("1.HDR").size(), 16u * 81u);
}

// Standard output that cannot be written is named once on standard error;
// where printing is the whole job, that fails the run, also when only the
// first write failed and later ones went through. A reader that has gone
// away is no failure: the platform does not report it.
TEST(RunSequence, StandardOutputThatCannotBeWrittenIsNamedOnce) {
  struct Case {
    const char* tail;
    int status;
    size_t failingWrites = SIZE_MAX;
  } const cases[] = {
      {"--help", 1},      {"--version", 1}, {"/?", 1},       {"x y z", 1},
      {"PELLMORE -Q", 0}, {"/?", 1, 1},     {"x y z", 1, 1},
  };
  const std::string line = "korviden: cannot write to standard output: system error 28\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.tail) + ", failing writes " + std::to_string(c.failingWrites));
    ProgramRun run;
    run.platform.SetTerminal(false);
    InstallBbs(run.platform, SampleBbs());
    run.platform.FailStdout(DosError(kDiskFull.number(), 28), c.failingWrites);
    run.Start(c.tail);
    EXPECT_EQ(run.status, c.status);
    const std::string& err = run.platform.Stderr();
    EXPECT_TRUE(err.ends_with(line)) << err;
    EXPECT_EQ(err.find(line), err.size() - line.size()) << "named once";
    EXPECT_EQ(run.platform.FileExists("1.HDR"), c.status == 0);
  }
}

TEST(RunSequence, HeaderTotalsCountEveryCountedFile) {
  ProgramRun run;
  InstallBbs(run.platform, SampleBbs());
  run.Start("PELLMORE -Q");
  const std::string header = run.platform.FileBytes("2.HDR");
  ASSERT_EQ(header.size(), 16u * 81u);
  // Line 4: one file here, five counted over the whole BBS (area 3 included).
  EXPECT_EQ(header.substr(81 * 3, 81),
            "\xBA NUMBER OF FILES - In this Area:            1   Total online:              "
            "5 \xBA\r\n");
  EXPECT_EQ(header.substr(81 * 4, 81),
            "\xBA SIZE (bytes)    - In this Area:        5,000   Total online:        "
            "218,574 \xBA\r\n");
}

TEST(RunSequence, RunsTwiceInOneProcess) {
  for (int i = 0; i < 2; ++i) {
    ProgramRun run;
    InstallBbs(run.platform, SampleBbs());
    run.Start("PELLMORE -Q");
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.platform.FileExists("1.HDR"));
  }
}

TEST(RunSequence, UsageTextAndMemoryReport) {
  for (const char* tail : {"", "?", "/?", "   /?"}) {
    ProgramRun run;
    run.platform.SetFreeMemory(215 * 1000 + 17);
    run.Start(tail);
    EXPECT_EQ(run.status, 0) << tail;
    EXPECT_EQ(run.platform.Stdout(),
              TitleLine() +
                  "\r\n"
                  "Usage: KORVIDEN <configfile> [-q]\r\n"
                  "\r\n"
                  "<configfile> PELLMORE's Configuration File\r\n"
                  "-q           Keep [Q]uiet, don't do any screenwriting.\r\n"
                  "\r\n"
                  "Available memory: 215017 bytes, a max. of 1000 file area's can be handled.\r\n")
        << tail;
    EXPECT_EQ(run.platform.Now(), 1000u) << "no pause";
  }
}

struct ErrorCase {
  const char* tail;
  const char* echo;
  const char* message;
};

TEST(RunSequence, ErrorExitsEchoTheCommandLineAndPause) {
  const ErrorCase cases[] = {
      {"x y z", "X Y Z", "Too many arguments on command line"},
      {"-q", "-Q", "No Configuration Filename on command line"},
      {"-q -q", "-Q -Q", "Too many occurences of /Q switch"},
      {"missing -q ", "MISSING -Q ", "Error reading Configuration File"},
      {"/? ", "/? ", "Error reading Configuration File"},
  };
  for (const ErrorCase& c : cases) {
    ProgramRun run;
    run.Start(c.tail);
    EXPECT_EQ(run.status, 1) << c.tail;
    EXPECT_EQ(run.platform.Stdout(),
              TitleLine() + "\r\nCOMMAND LINE: " + c.echo + "\r\n>> " + c.message + " <<\r\n")
        << c.tail;
    // Ten "seconds" of 18 timer ticks each.
    EXPECT_NEAR(static_cast<double>(run.platform.Now() - 1000), 9887, 2) << c.tail;
  }
}

TEST(RunSequence, ConfigurationOfTwentyOneLinesIsAnError) {
  ProgramRun run;
  InstallBbs(run.platform, SampleBbs());
  std::string config = run.platform.FileBytes("PELLMORE.CFG");
  config.erase(config.rfind("\r\n", config.size() - 3) + 2);  // drop line 22
  run.platform.AddFile("PELLMORE.CFG", config);
  run.Start("PELLMORE -Q");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.platform.Stdout().find(">> Error reading Configuration File <<"),
            std::string::npos);
}

TEST(RunSequence, MemoryCheckAllowsExactlyFreeMemoryOver215Areas) {
  for (int extra : {0, 1}) {
    ProgramRun run;
    Bbs bbs = SampleBbs();
    bbs.areaCount = 40;
    InstallBbs(run.platform, bbs);
    run.platform.SetFreeMemory(215 * (40 - extra) + 214);
    run.Start("PELLMORE -Q");
    if (extra == 0) {
      EXPECT_EQ(run.status, 0);
      EXPECT_TRUE(run.platform.FileExists("1.HDR"));
    } else {
      EXPECT_EQ(run.status, 1);
      EXPECT_EQ(run.platform.Stdout(), TitleLine() +
                                           "\r\nCOMMAND LINE: PELLMORE -Q\r\n"
                                           ">> Insufficient memory <<\r\n");
      EXPECT_FALSE(run.platform.FileExists("1.HDR"));
    }
  }
}

TEST(RunSequence, MissingHostFilesAreNotLocated) {
  for (const char* name : {"MAKEWILD.DAT", "FILEAREA.DAT"}) {
    ProgramRun run;
    Bbs bbs = SampleBbs();
    InstallBbs(run.platform, bbs);
    run.platform.RemoveFile(bbs.bbsDirectory + name);
    run.Start("PELLMORE -Q");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.platform.Stdout(),
              TitleLine() + "\r\nERROR! - " + name + " could not be located!\r\n");
    EXPECT_EQ(run.platform.Now(), 1000u) << "no pause";
  }
}

TEST(RunSequence, AreaFileGoneBeforeTheAreaPassIsReportedOverTheMainScreen) {
  ProgramRun run;
  Bbs bbs = SampleBbs();
  InstallBbs(run.platform, bbs);
  // Once the main screen is up, FILEAREA.DAT goes away.
  run.platform.OnClock([&bbs](FakePlatform& p) {
    if (p.PresentCount() > 0) p.RemoveFile(bbs.bbsDirectory + "FILEAREA.DAT");
  });
  run.Start("PELLMORE");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.platform.Stdout(),
            TitleLine() + "\r\nERROR! - FILEAREA.DAT could not be located!\r\n");
  // The main screen stays as it was: neither cleared nor reset.
  const ScreenImage& shown = run.platform.LastPresented();
  EXPECT_EQ(shown.At(1, 1).ch, 218);
  EXPECT_EQ(shown.At(5, 1).ch, 176);
  EXPECT_FALSE(run.platform.FileExists("1.HDR"));
  // The line goes on from the screen's cursor, after the working box, once
  // the terminal has been given back with the cursor there: the empty line
  // puts it on row 13, and nothing scrolls.
  EXPECT_TRUE(shown.cursorVisible);
  EXPECT_EQ(shown.cursorRow, 12);
  EXPECT_EQ(shown.cursorColumn, 46);
  const std::vector<std::string>& trace = run.platform.Trace();
  const auto restore = std::find(trace.begin(), trace.end(), "restore");
  const auto message = std::find(trace.begin(), trace.end(), "stdout \r\n");
  EXPECT_LT(restore, message);
  EXPECT_EQ(std::find(message, trace.end(), "frame"), trace.end()) << "a frame after the message";
}

// With a terminal the line is painted and stays up ten seconds; without
// one nobody could read it, so the run ends at once. Standard error says
// what failed either way.
TEST(RunSequence, MissingFileDatabaseIsAnAccessErrorOnTheScreenAndStandardError) {
  for (bool terminal : {true, false}) {
    ProgramRun run;
    run.platform.SetTerminal(terminal);
    run.platform.KeepFrames(true);
    Bbs bbs = SampleBbs();
    InstallBbs(run.platform, bbs);
    run.platform.RemoveFile(bbs.fileDbDirectory + "ALLFILES.DAT");
    run.Start("PELLMORE -Q");
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.platform.Stdout(), TitleLine() + "Processing, please wait... ");
    const std::string line = "<< Line 0 , error 53 on accessing ALLFILES.DAT >>";
    EXPECT_EQ(run.platform.Stderr(),
              "korviden: error 53 on accessing ALLFILES.DAT: C:\\BBS\\FILEDB\\ALLFILES.DAT: "
              "file not found\n");
    EXPECT_NEAR(static_cast<double>(run.platform.Now() - 1000), terminal ? 9887 : 0, 2);
    if (terminal) {
      // The frame shown during the pause: the blinking line on row 2.
      ASSERT_GE(run.platform.Frames().size(), 2u);
      const ScreenImage& during = run.platform.Frames()[run.platform.Frames().size() - 2].second;
      for (size_t i = 0; i < line.size(); ++i) {
        EXPECT_EQ(during.At(2, 1 + i).ch, static_cast<uint8_t>(line[i]));
        EXPECT_EQ(during.At(2, 1 + i).fg, 31);
      }
      // Afterwards the screen is cleared.
      EXPECT_EQ(run.platform.LastPresented().At(2, 1).ch, ' ');
    }
  }
}

// The failed header is named by its own name; its old file stays whole.
TEST(RunSequence, FailedHeaderWriteKeepsEarlierHeadersAndTheOldOne) {
  ProgramRun run;
  run.platform.SetTerminal(false);
  InstallBbs(run.platform, SampleBbs());
  run.platform.AddFile("2.HDR", "old header");
  run.platform.FailWriteBeyond("2.HD$", 100, kDiskFull);
  run.Start("PELLMORE -Q");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.platform.Stderr(), "korviden: error 61 on accessing 2.HDR: 2.HD$: disk full\n");
  EXPECT_EQ(run.platform.FileBytes("1.HDR").size(), 16u * 81u);
  EXPECT_EQ(run.platform.FileBytes("2.HDR"), "old header");
  EXPECT_FALSE(run.platform.FileExists("2.HD$"));
  EXPECT_FALSE(run.platform.FileExists("5.HDR"));
  EXPECT_EQ(run.platform.OpenFileCount(), 0u);
}

// A temporary header that could not be made is forgotten at once: what
// stands under its name afterwards is not the run's, and no ending removes it.
TEST(RunSequence, TemporaryHeaderThatCouldNotBeMadeIsForgotten) {
  ProgramRun run;
  run.platform.SetTerminal(false);
  InstallBbs(run.platform, SampleBbs());
  run.platform.AddFile("2.HD$", "not the run's");
  run.platform.FailOpen("2.HD$", kAccessDenied);
  run.Start("PELLMORE -Q");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.platform.Stderr(),
            "korviden: error 75 on accessing 2.HDR: 2.HD$: access denied (not a plain file, or "
            "no permission)\n");
  EXPECT_EQ(run.platform.FileBytes("2.HD$"), "not the run's");
  EXPECT_EQ(run.platform.OpenFileCount(), 0u);
}

// Where the waits of a run lie in its trace, and the frames between them.
void CheckFramesBeforeWaits(ProgramRun& run, bool slowDisk) {
  const std::vector<std::string>& trace = run.platform.Trace();
  const std::string database = "C:\\BBS\\FILEDB\\ALLFILES.DAT";
  const std::string areas = "C:\\BBS\\FILEAREA.DAT";
  std::vector<size_t> waits;  // where in the trace an open or read may wait
  size_t areaOpens = 0;
  for (size_t i = 0; i < trace.size(); ++i) {
    if (trace[i].starts_with("open " + database) || trace[i].starts_with("read " + database)) {
      waits.push_back(i);
    }
    if (trace[i] == "open " + areas && ++areaOpens == 2) waits.push_back(i);  // the area pass
  }
  // The presence test, the open, the header, three blocks, the area pass.
  ASSERT_EQ(waits.size(), 7u);
  auto frameBetween = [&trace](size_t from, size_t to) {
    return std::find(trace.begin() + from, trace.begin() + to, "frame") != trace.begin() + to;
  };
  EXPECT_TRUE(frameBetween(0, waits[0])) << "the main screen came after the first open";
  // What changed between two waits was shown before the second of them:
  // always before the area pass, before the later blocks only when the
  // frame limit allows (after a read that waited long).
  for (size_t i : {4, 5, 6}) {
    const bool wanted = slowDisk || i == 6;
    EXPECT_EQ(frameBetween(waits[i - 1], waits[i]), wanted) << "before " << trace[waits[i]];
  }
  const size_t frames =
      static_cast<size_t>(std::count(trace.begin(), trace.begin() + waits[6], "frame"));
  // The frame before the area pass shows the scan done.
  ASSERT_GE(frames, 1u);
  const ScreenImage& beforeAreaPass = run.platform.Frames()[frames - 1].second;
  std::string scanning;
  for (int c = 37; c < 43; ++c) scanning += static_cast<char>(beforeAreaPass.At(10, c).ch);
  EXPECT_EQ(scanning, "<done>");
}

// On a slow disk every open and read may wait long: the terminal must show
// the run's state before each, not only when the next frame falls due. The
// main screen is up before the file database is opened, each block of it is
// read after a frame that shows the records before it, and the area pass
// opens FILEAREA.DAT and writes its first header after a frame. On a fast
// disk the reads after the first keep to the frame limit.
TEST(RunSequence, AFrameGoesOutBeforeEveryOpenAndReadThatMayWait) {
  for (const uint64_t readDelay : {2000, 0}) {
    SCOPED_TRACE("reads taking " + std::to_string(readDelay) + " ms");
    ProgramRun run;
    run.platform.KeepFrames(true);
    run.platform.SetReadDelay(readDelay);
    Bbs bbs = SampleBbs();
    bbs.generate = sample_bbs::Generator{3000, 5, 7};  // three blocks of records
    InstallBbs(run.platform, bbs);
    run.Start("PELLMORE");
    ASSERT_EQ(run.status, 0);
    CheckFramesBeforeWaits(run, readDelay > 0);
  }
}

// While the clock moves on during the scan, the frame a block read waits
// behind shows the last record counted before it, not one some steps
// earlier: a reader of a slow disk sees where the scan stands.
TEST(RunSequence, TheFrameBeforeEachLaterBlockReadShowsTheLastRecordCounted) {
  ProgramRun run;
  run.platform.KeepFrames(true);
  run.platform.SetClockStep(kFrameIntervalMs);  // every look at the clock finds a frame due
  Bbs bbs = SampleBbs();
  bbs.generate = sample_bbs::Generator{3000, 5, 7};  // three blocks of records
  InstallBbs(run.platform, bbs);
  run.Start("PELLMORE");
  ASSERT_EQ(run.status, 0);

  const std::vector<std::string>& trace = run.platform.Trace();
  const std::string read = "read C:\\BBS\\FILEDB\\ALLFILES.DAT ";
  size_t frames = 0;
  int laterReads = 0;
  for (const std::string& entry : trace) {
    if (entry == "frame") ++frames;
    if (!entry.starts_with(read)) continue;
    const uint64_t offset = std::stoull(entry.substr(read.size()));
    if (offset == 0) continue;  // the first block: no record counted yet
    ++laterReads;
    // The records before this block, the header record first.
    const size_t counted = offset / kFileRecordSize - 1;
    const size_t listed = bbs.files.size();
    ASSERT_GT(counted, listed);
    std::string name =
        sample_bbs::GeneratedFile(*bbs.generate, static_cast<int32_t>(counted - 1 - listed)).name;
    name.resize(12, ' ');
    ASSERT_GE(frames, 1u);
    const ScreenImage& shown = run.platform.Frames()[frames - 1].second;
    std::string field;
    for (int c = 37; c < 49; ++c) field += static_cast<char>(shown.At(10, c).ch);
    EXPECT_EQ(field, name) << "the frame before " << entry;
  }
  EXPECT_EQ(laterReads, 2);
}

TEST(RunSequence, NoAreasWritesAndDeletesNothing) {
  ProgramRun run;
  Bbs bbs = SampleBbs();
  bbs.areaCount = 0;
  InstallBbs(run.platform, bbs);
  run.platform.AddFile("1.HDR", "old");
  run.Start("PELLMORE -Q");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.platform.FileBytes("1.HDR"), "old");
  for (const std::string& entry : run.platform.Log())
    EXPECT_EQ(entry.find("delete"), std::string::npos);
}

TEST(RunSequence, NegativeAreaCountMeansNoAreas) {
  ProgramRun run;
  Bbs bbs = SampleBbs();
  bbs.areaCount = -5;
  InstallBbs(run.platform, bbs);
  run.Start("PELLMORE -Q");
  EXPECT_EQ(run.status, 0);
  EXPECT_FALSE(run.platform.FileExists("1.HDR"));
}

// The node number shows on the status line of the main screen.
std::string StatusLine(const ScreenImage& image) {
  std::string row;
  for (int c = 1; c <= kScreenColumns; ++c) row.push_back(static_cast<char>(image.At(25, c).ch));
  return row;
}

TEST(RunSequence, NodeNumberFromTheEnvironment) {
  struct Case {
    const char* value;  // nullptr: not set
    const char* shown;
  };
  const Case cases[] = {{nullptr, "Node: 7"}, {"0", "Node: 7"},  {"abc", "Node: 7"},
                        {"", "Node: 7"},      {"3", "Node: 3"},  {"2.5", "Node: 2"},
                        {"3.5", "Node: 4"},   {"-3", "Node:-3"}, {"70000", "Node: 7"}};
  for (const Case& c : cases) {
    ProgramRun run;
    run.platform.KeepFrames(true);
    Bbs bbs = SampleBbs();
    bbs.nodeNumber = 7;
    InstallBbs(run.platform, bbs);
    if (c.value) run.platform.SetEnvironment("WCNODEID", c.value);
    run.Start("PELLMORE");
    EXPECT_EQ(run.status, 0);
    ASSERT_FALSE(run.platform.Frames().empty());
    const std::string status = StatusLine(run.platform.Frames().front().second);
    EXPECT_NE(status.find(c.shown), std::string::npos) << (c.value ? c.value : "unset");
  }
}

TEST(RunSequence, ScreenRunWritesTheSameHeadersAndEndsOnAClearedScreen) {
  ProgramRun quiet, screen;
  InstallBbs(quiet.platform, SampleBbs());
  InstallBbs(screen.platform, SampleBbs());
  quiet.Start("PELLMORE -Q");
  screen.Start("PELLMORE");
  EXPECT_EQ(screen.status, 0);
  EXPECT_EQ(screen.platform.Stdout(), TitleLine());
  for (const char* name : {"1.HDR", "2.HDR", "5.HDR"}) {
    EXPECT_EQ(screen.platform.FileBytes(name), quiet.platform.FileBytes(name)) << name;
  }
  const ScreenImage& last = screen.platform.LastPresented();
  for (const ScreenCell& cell : last.cells) EXPECT_EQ(cell, (ScreenCell{' ', 7, 0}));
  EXPECT_TRUE(last.cursorVisible);
  EXPECT_GE(screen.platform.RestoreCount(), 1);
}

// A BBS whose configuration the DOS reading of "--HELP" would find (the
// words "-" and "-HELP", so -HELP.CFG): --help and --version still read
// nothing, write nothing but their answer and wait for nothing, in either
// mode; "--HELP" is a DOS command line and runs (a screen run).
TEST(RunSequence, HelpAndVersionAnswerAtOnceAndReadNothing) {
  struct Case {
    const char* tail;
    std::string answer;
  };
  const Case cases[] = {
      {"--help", InformationText(InformationRequest::kHelp)},
      {"--version", InformationText(InformationRequest::kVersion)},
  };
  for (const Case& c : cases) {
    for (bool terminal : {true, false}) {
      ProgramRun run;
      run.platform.SetTerminal(terminal);
      InstallBbs(run.platform, SampleBbs(), "-HELP.CFG");
      InstallBbs(run.platform, SampleBbs(), "-VERSION.CFG");
      run.platform.AddFile("1.HDR", "old");
      run.Start(c.tail);
      EXPECT_EQ(run.status, 0) << c.tail;
      EXPECT_EQ(run.platform.Stdout(), c.answer) << c.tail;
      EXPECT_EQ(run.platform.Stderr(), "") << c.tail;
      EXPECT_EQ(run.platform.Log(), std::vector<std::string>()) << c.tail;
      EXPECT_EQ(run.platform.FileBytes("1.HDR"), "old") << c.tail;
      EXPECT_EQ(run.platform.Now(), 1000u) << c.tail;
      EXPECT_EQ(run.platform.PresentCount(), 0) << c.tail;
    }
  }
  ProgramRun dos;
  InstallBbs(dos.platform, SampleBbs(), "-HELP.CFG");
  dos.Start("--HELP");
  EXPECT_EQ(dos.status, 0);
  EXPECT_EQ(dos.platform.Stdout(), TitleLine());
  EXPECT_TRUE(dos.platform.FileExists("1.HDR"));
}

}  // namespace
}  // namespace korviden
