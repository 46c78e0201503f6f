// What the program writes to standard error, run by run: one line for every
// error exit, with the real path and the reason, warnings for runs that go
// on, and no waiting when there is no terminal.
#include "run/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "run/run_sequence.h"

namespace korviden {
namespace {

using sample_bbs::Bbs;
using sample_bbs::File;

Bbs SmallBbs() {
  Bbs bbs;
  bbs.areaNames = {"Utilities", "Games"};
  File f;
  f.name = "TOOL.ZIP";
  f.size = 1000;
  f.area = 1;
  f.description = "A tool";
  bbs.files.push_back(f);
  f.area = 2;
  bbs.files.push_back(f);
  return bbs;
}

struct StderrCase {
  const char* label;
  const char* tail;
  std::function<void(FakePlatform&, const Bbs&)> change;
  int status;
  std::string stderrText;
};

TEST(Diagnostics, EveryErrorExitSaysWhatWhereAndWhy) {
  const std::string kDbName = "C:\\BBS\\FILEDB\\ALLFILES.DAT";
  const StderrCase cases[] = {
      {"three arguments", "a b c", nullptr, 1,
       "korviden: bad command line: \"A B C\": too many arguments; give the configuration file "
       "and at most -q\n"},
      {"no name", "-q", nullptr, 1,
       "korviden: bad command line: \"-Q\": no configuration file named; usage: korviden "
       "<configfile> [-q]\n"},
      {"two switches", "-q /q", nullptr, 1,
       "korviden: bad command line: \"-Q /Q\": the quiet switch is given twice\n"},
      {"configuration missing", "other -q", nullptr, 1,
       "korviden: cannot open configuration file OTHER.CFG: OTHER.CFG: file not found\n"},
      {"configuration on an unmapped drive", "d:\\lists\\other -q", nullptr, 1,
       "korviden: cannot open configuration file D:\\LISTS\\OTHER.CFG: D:\\LISTS\\OTHER.CFG: "
       "drive D: is not mapped; set KORVIDEN_DRIVE_D to the directory that stands for it\n"},
      {"configuration of ten lines", "pellmore -q",
       [](FakePlatform& p, const Bbs&) {
         p.AddFile("PELLMORE.CFG", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
       },
       1,
       "korviden: configuration file PELLMORE.CFG is too short: PELLMORE.CFG: 10 lines, 22 "
       "needed\n"},
      {"configuration unreadable", "pellmore -q",
       [](FakePlatform& p, const Bbs&) {
         p.FailReadAt("PELLMORE.CFG", 0, DosError(kDeviceIoError.number(), 5));
       },
       1, "korviden: cannot read configuration file PELLMORE.CFG: PELLMORE.CFG: system error 5\n"},
      {"memory", "pellmore -q", [](FakePlatform& p, const Bbs&) { p.SetFreeMemory(215); }, 1,
       "korviden: insufficient memory: 2 file areas need 430 bytes (215 each), 215 bytes are "
       "free\n"},
      {"MAKEWILD.DAT missing", "pellmore -q",
       [](FakePlatform& p, const Bbs& bbs) { p.RemoveFile(bbs.bbsDirectory + "MAKEWILD.DAT"); }, 1,
       "korviden: MAKEWILD.DAT could not be located: C:\\BBS\\MAKEWILD.DAT: file not found\n"},
      {"MAKEWILD.DAT on a mapped drive", "pellmore -q",
       [](FakePlatform& p, const Bbs& bbs) {
         p.SetEnvironment("KORVIDEN_DRIVE_C", "/srv/bbs");
         p.FailOpen(bbs.bbsDirectory + "MAKEWILD.DAT", DosError(kSharingViolation.number(), 11));
       },
       1,
       "korviden: MAKEWILD.DAT could not be located: /srv/bbs/BBS/MAKEWILD.DAT: system error "
       "11\n"},
      {"FILEAREA.DAT missing", "pellmore -q",
       [](FakePlatform& p, const Bbs& bbs) { p.RemoveFile(bbs.bbsDirectory + "FILEAREA.DAT"); }, 1,
       "korviden: FILEAREA.DAT could not be located: C:\\BBS\\FILEAREA.DAT: file not found\n"},
      {"MAKEWILD.DAT cut short", "pellmore -q",
       [](FakePlatform& p, const Bbs& bbs) {
         p.AddFile(bbs.bbsDirectory + "MAKEWILD.DAT", std::string(1000, '\0'));
       },
       1,
       "korviden: error 62 on accessing MAKEWILD.DAT: C:\\BBS\\MAKEWILD.DAT: the file is shorter "
       "than its fields\n"},
      {"ALLFILES.DAT missing", "pellmore -q",
       [](FakePlatform& p, const Bbs& bbs) { p.RemoveFile(bbs.fileDbDirectory + "ALLFILES.DAT"); },
       1, "korviden: error 53 on accessing ALLFILES.DAT: " + kDbName + ": file not found\n"},
      {"FILEAREA.DAT unreadable", "pellmore -q",
       [](FakePlatform& p, const Bbs& bbs) {
         p.FailReadAt(bbs.bbsDirectory + "FILEAREA.DAT", 0, kDeviceIoError);
       },
       1,
       "korviden: error 57 on accessing FILEAREA.DAT: C:\\BBS\\FILEAREA.DAT: input/output "
       "error\n"},
      {"header not written", "pellmore -q",
       [](FakePlatform& p, const Bbs&) { p.FailWriteBeyond("2.HDR", 0, kDiskFull); }, 1,
       "korviden: error 61 on accessing 2.HDR: 2.HDR: disk full\n"},
      {"a sound run", "pellmore -q", nullptr, 0, ""},
  };
  for (const StderrCase& c : cases) {
    SCOPED_TRACE(c.label);
    FakePlatform platform;
    platform.SetTerminal(false);
    const Bbs bbs = SmallBbs();
    InstallBbs(platform, bbs);
    if (c.change) c.change(platform, bbs);
    EXPECT_EQ(RunProgram(platform, c.tail), c.status);
    EXPECT_EQ(platform.Stderr(), c.stderrText);
    EXPECT_EQ(platform.Now(), 1000u) << "without a terminal nothing waits";
  }
}

TEST(Diagnostics, WarningsForRunsThatGoOn) {
  FakePlatform platform;
  platform.SetTerminal(false);
  Bbs bbs = SmallBbs();
  bbs.dateFormat = "DD.MM.YY";
  bbs.files[1].area = 9;  // beyond the two areas
  bbs.recordCount = 5;    // three more than there are
  InstallBbs(platform, bbs);
  EXPECT_EQ(RunProgram(platform, "pellmore -q"), 0);
  EXPECT_EQ(platform.Stderr(),
            "korviden: warning: unknown date layout \"DD.MM.YY\" in MAKEWILD.DAT: "
            "C:\\BBS\\MAKEWILD.DAT: every date is left blank; known layouts: DD/MM/YY, "
            "DD/MM/YYYY, YY/DD/MM, YYYY/DD/MM, YY/MM/DD, YYYY/MM/DD, MM/DD/YY, MM/DD/YYYY\n"
            "korviden: warning: 1 records of ALLFILES.DAT belong to no area: "
            "C:\\BBS\\FILEDB\\ALLFILES.DAT: their area numbers lie outside 0 to 2; they are not "
            "counted\n"
            "korviden: warning: ALLFILES.DAT promises 5 records but holds 2: "
            "C:\\BBS\\FILEDB\\ALLFILES.DAT: the scan ended at the end of the file (is the BBS "
            "rewriting it?)\n");
  EXPECT_TRUE(platform.FileExists("1.HDR"));
}

TEST(Diagnostics, ControlBytesAreShownInCaretForm) {
  EXPECT_EQ(DiagnosticLine({"what\x1b[2J", "a\r\nb", std::string("x\0y\x7f", 4)}),
            "korviden: what^[[2J: a^M^Jb: x^@y^?\n");
  EXPECT_EQ(DiagnosticLine({"insufficient memory", "", "why"}),
            "korviden: insufficient memory: why\n");
}

// Standard error is written only after the terminal has been given back, so
// that no painted screen hides it.
TEST(Diagnostics, ComeAfterTheTerminalIsRestored) {
  FakePlatform platform;
  const Bbs bbs = SmallBbs();
  InstallBbs(platform, bbs);
  platform.RemoveFile(bbs.fileDbDirectory + "ALLFILES.DAT");
  int restoresBefore = -1;
  platform.OnClock([&](FakePlatform& p) {
    if (p.Stderr().empty()) restoresBefore = p.RestoreCount();
  });
  EXPECT_EQ(RunProgram(platform, "pellmore"), 1);
  EXPECT_FALSE(platform.Stderr().empty());
  EXPECT_EQ(restoresBefore, 0) << "nothing was restored while the run went on";
  EXPECT_GE(platform.RestoreCount(), 1);
}

// Without a terminal neither the credits countdown nor the pauses of the
// error exits wait; with one they are as they always were.
TEST(Diagnostics, NobodyToReadItMeansNoWaiting) {
  struct Case {
    const char* tail;
    bool removeDatabase;
    uint64_t waitWithTerminal;  // ms, about
  } const cases[] = {
      {"pellmore", false, 6 * 989},     // the countdown
      {"x y z", false, 10 * 989},       // ErrorExit
      {"pellmore -q", true, 10 * 989},  // FileAccessErrorExit
  };
  for (const Case& c : cases) {
    for (bool terminal : {true, false}) {
      SCOPED_TRACE(std::string(c.tail) + (terminal ? " with a terminal" : " without one"));
      FakePlatform platform;
      platform.SetTerminal(terminal);
      const Bbs bbs = SmallBbs();
      InstallBbs(platform, bbs);
      if (c.removeDatabase) platform.RemoveFile(bbs.fileDbDirectory + "ALLFILES.DAT");
      RunProgram(platform, c.tail);
      EXPECT_NEAR(static_cast<double>(platform.Now() - 1000), terminal ? c.waitWithTerminal : 0,
                  10);
    }
  }
}

}  // namespace
}  // namespace korviden
