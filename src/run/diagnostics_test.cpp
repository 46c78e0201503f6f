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

// Builds two areas that each hold one 1000-byte TOOL.ZIP, by pushing the same record twice with
// only the area number changed. It returns a fresh value, so a test can alter its copy without
// touching another's.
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

// One row of a table that ExpectStderrOfRun plays. The expected text is compared whole, so an
// extra, missing or reordered message fails the row, and an empty text demands silence.
struct StderrCase {
  const char* label;
  // Given in lower case in the tables, while the expected messages show it in capitals: "a b c"
  // comes back as "A B C".
  const char* tail;
  // Damages the platform after the BBS is installed. The Bbs is const here because only its paths
  // are needed by then. nullptr leaves the function empty.
  std::function<void(FakePlatform&, const Bbs&)> change;
  int status;
  std::string stderrText;
};

// A run without a terminal on SmallBbs as `c` changes it.
void ExpectStderrOfRun(const StderrCase& c) {
  // The checks below sit on the same lines for every row, so a failure can be told apart only by
  // this label.
  SCOPED_TRACE(c.label);
  FakePlatform platform;
  platform.SetTerminal(false);
  const Bbs bbs = SmallBbs();
  InstallBbs(platform, bbs);
  // Runs after the install, because rows remove or replace files that must already be there. The
  // test for emptiness matters: calling an empty std::function throws.
  if (c.change) c.change(platform, bbs);
  EXPECT_EQ(RunProgram(platform, c.tail), c.status);
  EXPECT_EQ(platform.Stderr(), c.stderrText);
  // The fake clock still reads its starting value of 1000 when no pause has moved it on. ErrorExit
  // and FileAccessErrorExit would otherwise spend their ten seconds here.
  EXPECT_EQ(platform.Now(), 1000u) << "without a terminal nothing waits";
}

// Each failing row expects status 1 and a single line made of what failed, the path and the
// reason. The last row is the control: an undamaged run ends with 0 and writes nothing.
TEST(Diagnostics, EveryErrorExitSaysWhatWhereAndWhy) {
  const std::string kDbName = "C:\\BBS\\FILEDB\\ALLFILES.DAT";
  // In the memory row, two areas at 215 bytes each need 430, so 215 free bytes are one area short.
  // In the header row, the message names the final 2.HDR first and then 2.HD$, the temporary file
  // whose write really failed.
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
         // The line end after "10" starts no eleventh line: the message must count 10.
         p.AddFile("PELLMORE.CFG", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10\r\n");
       },
       1,
       "korviden: configuration file PELLMORE.CFG is too short: PELLMORE.CFG: 10 lines, 22 "
       "needed\n"},
      {"configuration unreadable", "pellmore -q",
       [](FakePlatform& p, const Bbs&) {
         // Carries a system error number beside the DOS one, and the reason then reads "system
         // error 5". The FILEAREA.DAT row below passes the plain kDeviceIoError and gets
         // "input/output error" instead.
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
         // With drive C: mapped, C:\BBS\MAKEWILD.DAT must be reported as
         // /srv/bbs/BBS/MAKEWILD.DAT, the path that was really tried. The rows without a mapping
         // keep the DOS name.
         p.SetEnvironment("KORVIDEN_DRIVE_C", "/srv/bbs");
         p.AddDirectory(bbs.bbsDirectory);
         // Any failure to open this file leads to the "could not be located" text, not just a
         // missing file; the reason at the end of the line tells the two apart.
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
         // The file opens but ends before its fields do, so the run reports error 62 through the
         // access message rather than "could not be located".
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
         // Failing the read at offset 0 lets the open succeed. That is what separates this row
         // from the one where FILEAREA.DAT is missing: same file, different exit and text.
         p.FailReadAt(bbs.bbsDirectory + "FILEAREA.DAT", 0, kDeviceIoError);
       },
       1,
       "korviden: error 57 on accessing FILEAREA.DAT: C:\\BBS\\FILEAREA.DAT: input/output "
       "error\n"},
      {"header not written", "pellmore -q",
       [](FakePlatform& p, const Bbs&) { p.FailWriteBeyond("2.HD$", 0, kDiskFull); }, 1,
       "korviden: error 61 on accessing 2.HDR: 2.HD$: disk full\n"},
      {"a sound run", "pellmore -q", nullptr, 0, ""},
  };
  // The helper makes a new platform for each row, so a removed file or a planted fault never
  // reaches the next one.
  for (const StderrCase& c : cases) ExpectStderrOfRun(c);
}

// Puts three separate oddities into one run, which must still end with status 0 and report each of
// them once.
TEST(Diagnostics, WarningsForRunsThatGoOn) {
  FakePlatform platform;
  platform.SetTerminal(false);
  Bbs bbs = SmallBbs();
  bbs.dateFormat = "DD.MM.YY";
  bbs.files[1].area = 9;  // beyond the two areas
  bbs.recordCount = 5;    // three more than there are
  InstallBbs(platform, bbs);
  EXPECT_EQ(RunProgram(platform, "pellmore -q"), 0);
  // One comparison of the whole text also fixes the order: the date layout first, then the record
  // outside the areas, then the promised count.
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
  // The record in area 1 is untouched by the three oddities, so its header must still be written.
  EXPECT_TRUE(platform.FileExists("1.HDR"));
}

// A name cut in pieces at "/", "-" or "+" is named in the error exit's line,
// as it can be given; a switch written straight after a name is no cut.
TEST(Diagnostics, CutNamesAreExplained) {
  // Stands between the character that cut the name and the name respelled with backslashes.
  const std::string kDosWay = " into several arguments: write it the DOS way, ";
  // Ends only the rows cut at "/", where respelling helps. A name cut at "-" or "+" has no DOS
  // spelling that works, so those rows tell the user to rename the file.
  const std::string kCannot = " (a name holding \"-\" or \"+\" cannot be given)\n";
  // More than two pieces is an argument error: "a+b/c/q" falls into A, +B, /C and /Q. Two pieces
  // pass that check, and the last one that is no switch is opened: "my-list" gives MY and -LIST,
  // hence -LIST.CFG. In "pellmore -list" a blank separates the words, so nothing was cut and no
  // explanation follows.
  const StderrCase cases[] = {
      {"a Linux path and the switch", "/srv/bbs/lists/pellmore.cfg -q", nullptr, 1,
       "korviden: bad command line: \"/SRV/BBS/LISTS/PELLMORE.CFG -Q\": too many arguments; give "
       "the configuration file and at most -q; the name /SRV/BBS/LISTS/PELLMORE.CFG was cut at "
       "\"/\"" +
           kDosWay + "\\SRV\\BBS\\LISTS\\PELLMORE.CFG" + kCannot},
      {"a relative path", "lists/pellmore.cfg", nullptr, 1,
       "korviden: cannot open configuration file /PELLMORE.CFG: \\PELLMORE.CFG: file not found; "
       "the name LISTS/PELLMORE.CFG was cut at \"/\"" +
           kDosWay + "LISTS\\PELLMORE.CFG" + kCannot},
      {"a dash in the name", "my-list", nullptr, 1,
       "korviden: cannot open configuration file -LIST.CFG: -LIST.CFG: file not found; the name "
       "MY-LIST was cut at \"-\" into several arguments: a name holding \"-\" or \"+\" cannot be "
       "given, not even the DOS way (MY-LIST); rename the file\n"},
      {"a plus and a slash, the switch straight after", "a+b/c/q", nullptr, 1,
       "korviden: bad command line: \"A+B/C/Q\": too many arguments; give the configuration file "
       "and at most -q; the name A+B/C was cut at \"+\" into several arguments: a name holding "
       "\"-\" or \"+\" cannot be given, not even the DOS way (A+B\\C); rename the file\n"},
      {"the switch straight after the name", "other-q", nullptr, 1,
       "korviden: cannot open configuration file OTHER.CFG: OTHER.CFG: file not found\n"},
      {"a name of its own after a blank", "pellmore -list", nullptr, 1,
       "korviden: cannot open configuration file -LIST.CFG: -LIST.CFG: file not found\n"},
  };
  for (const StderrCase& c : cases) ExpectStderrOfRun(c);
}

// An area list of `count` items, "1," to "count,".
std::string Items(int count) {
  // Items(3) gives "1,2,3,". The comma at the end must not count as the start of another item,
  // since Items(100) is expected to pass without a warning.
  std::string items;
  for (int n = 1; n <= count; ++n) items += std::to_string(n) + ",";
  return items;
}

// Mistakes the run follows to the letter: it completes as it always did,
// and says on standard error what it made of them, naming the line.
TEST(Diagnostics, WarningsForPlainMistakes) {
  const std::string kConfig = "PELLMORE.CFG: ";
  // Stops after the opening bracket; each row adds the quoted first word of the line, which is ""
  // when the line is empty.
  const std::string kNoKeyword =
      "korviden: warning: line 7 of PELLMORE.CFG begins with neither "
      "INCLUDE, EXCLUDE nor ALL (";
  // Ends with an open quote, so the item follows directly. Open ranges differ by side: "-5" is
  // read as areas 1 to 5, while "5-" names no area.
  const std::string kList22 = "korviden: warning: the area list of line 22 of PELLMORE.CFG: \"";
  // Items with the same mistake share one warning, which quotes the first and counts them. In
  // "5-3,0,0-0,1-9,3,99999999999999999999999,2-1", 5-3 and 2-1 run backwards, 0 and 0-0 are area
  // 0, and 3 and the long number lie above the 2 areas. 1-9 is not reported because it reaches
  // areas that exist.
  const std::string kList7 = "korviden: warning: the area list of line 7 of PELLMORE.CFG: \"";
  // Closes the quote that the row's own text opens, so the offending value stands just before it.
  const std::string kNotYesOrNo = "\"): " + kConfig + "it is taken as N: ";
  // Unlike StderrCase it holds no command tail or status, because each row runs "pellmore -q" and
  // must end with 0.
  struct Case {
    const char* label;
    int line;  ///< of the configuration file, given `text` (0: none)
    std::string text;
    // Alters the Bbs before it is installed, so the host files are written from the changed
    // values.
    std::function<void(Bbs&)> change;
    std::string stderrText;
  };
  // The list is read from the 8th character, just past the seven letters of INCLUDE or EXCLUDE. In
  // "  INCLUDE 1-5" that character is the D, so the first item is "DE"; in "IN 12,14" it is the
  // last 4, so area 4 is read instead of 14. Of 103 items the first 100 count and 3 are ignored.
  const Case cases[] = {
      {"keyword missing", 7, "SYSOP 9", nullptr,
       kNoKeyword + "\"SYSOP\"): " + kConfig + "every area gets a header\n"},
      {"line 7 empty", 7, "", nullptr,
       kNoKeyword + "\"\"): " + kConfig + "every area gets a header\n"},
      {"ALL, and a keyword in full straight before its list", 7, "all", nullptr, ""},
      {"keyword in full straight before its list", 7, "include1-2", nullptr, ""},
      {"keyword moved: the list starts inside it", 7, "  INCLUDE 1-5", nullptr,
       "korviden: warning: the area list of line 7 of PELLMORE.CFG starts inside \"INCLUDE\", at "
       "the line's 8th character: " +
           kConfig +
           "the list is read from there; write the keyword in full at the start of the line\n"
           "korviden: warning: the area list of line 7 of PELLMORE.CFG: \"DE\" is neither an area "
           "number nor a range: " +
           kConfig + "it names no area\n"},
      {"short keyword: the list starts inside a number", 7, "IN 12,14", nullptr,
       "korviden: warning: the area list of line 7 of PELLMORE.CFG starts inside \"14\", at the "
       "line's 8th character: " +
           kConfig +
           "the list is read from there; write the keyword in full at the start of the line\n" +
           kList7 + "4\" lies above the 2 areas of MAKEWILD.DAT: " + kConfig +
           "it names no area\n"},
      {"odd items, counted", 7, "EXCLUDE 12A,-,5-,1-3", nullptr,
       "korviden: warning: the area list of line 7 of PELLMORE.CFG: \"12A\" is neither an area "
       "number nor a range: " +
           kConfig + "it is read as area 12 (the list holds 3 such items)\n"},
      {"a reversed range, area 0, areas that do not exist, each kind once", 7,
       "INCLUDE 5-3,0,0-0,1-9,3,99999999999999999999999,2-1", nullptr,
       kList7 + "5-3\" runs backwards: " + kConfig +
           "it names no area (the list holds 2 such items)\n" + kList7 +
           "0\" is area 0, which has no header: " + kConfig +
           "it names no area (the list holds 2 such items)\n" + kList7 +
           "3\" lies above the 2 areas of MAKEWILD.DAT: " + kConfig +
           "it names no area (the list holds 2 such items)\n"},
      {"a number beyond any area, and ranges that reach areas that exist", 7,
       "EXCLUDE 0-1,2-99999,99999999999999999999999", nullptr,
       kList7 + "99999999999999999999999\" lies beyond any area number (the highest is 32767): " +
           kConfig + "it names no area\n"},
      {"a negative area count", 7, "INCLUDE 1", [](Bbs& bbs) { bbs.areaCount = -4; },
       kList7 + "1\" lies above the -4 areas of MAKEWILD.DAT: " + kConfig + "it names no area\n" +
           "korviden: warning: 2 records of ALLFILES.DAT belong to no area: "
           "C:\\BBS\\FILEDB\\ALLFILES.DAT: MAKEWILD.DAT gives the area count as -4, so no "
           "record belongs to an area; they are not counted\n"},
      {"a list without a keyword is never looked at", 7, "SOME 12A", nullptr,
       kNoKeyword + "\"SOME\"): " + kConfig + "every area gets a header\n"},
      {"a lone dash", 22, "-", nullptr,
       kList22 + "-\" is neither an area number nor a range: " + kConfig + "it names no area\n"},
      {"a range without its end", 22, "5-", nullptr,
       kList22 + "5-\" is neither an area number nor a range: " + kConfig + "it names no area\n"},
      {"a range without its start", 22, "-5", nullptr,
       kList22 + "-5\" is neither an area number nor a range: " + kConfig +
           "it is read as areas 1 to 5\n"},
      {"a fraction", 22, "1.5", nullptr,
       kList22 + "1.5\" is neither an area number nor a range: " + kConfig + "it names no area\n"},
      {"more than 100 items", 22, Items(103), nullptr,
       "korviden: warning: the area list of line 22 of PELLMORE.CFG holds 103 items: " + kConfig +
           "those after the 100th are ignored (3)\n"},
      {"exactly 100 items", 22, Items(100), nullptr, ""},
      {"101 items", 22, Items(101), nullptr,
       "korviden: warning: the area list of line 22 of PELLMORE.CFG holds 101 items: " + kConfig +
           "those after the 100th are ignored (1)\n"},
      {"a path where a yes/no line should be", 16, "C:\\PELLMORE\\NOLIST.TXT", nullptr,
       "korviden: warning: line 16 of PELLMORE.CFG is neither Y nor N (\"C:\\PELLMORE\\NOLIST.TXT" +
           kNotYesOrNo +
           "marked files are never named newest or most popular (has the file gained or lost a "
           "line?)\n"},
      {"a number", 20, "  79", nullptr,
       "korviden: warning: line 20 of PELLMORE.CFG is neither Y nor N (\"79" + kNotYesOrNo +
           "no file description is replaced (has the file gained or lost a line?)\n"},
      {"a word", 17, "MAYBE", nullptr,
       "korviden: warning: line 17 of PELLMORE.CFG is neither Y nor N (\"MAYBE" + kNotYesOrNo +
           "flagged files are never named newest or most popular (has the file gained or lost a "
           "line?)\n"},
      {"yes and no in any case, blanks alone", 17, "  no", nullptr, ""},
      {"a line longer than 64 KiB", 3, std::string(70000, 'x'), nullptr,
       "korviden: warning: line 3 of PELLMORE.CFG is longer than 65536 bytes: " + kConfig +
           "the rest of the line was skipped\n"},
      {"too few area records", 0, "",
       [](Bbs& bbs) {
         // The names stay at two, so FILEAREA.DAT has no record for area 3 although MAKEWILD.DAT
         // promises it.
         bbs.areaCount = 3;
         // A header is written only for an area with files; without this move no header would lack
         // its title.
         bbs.files[1].area = 3;
       },
       "korviden: warning: FILEAREA.DAT holds fewer records than the 3 areas of MAKEWILD.DAT: "
       "C:\\BBS\\FILEAREA.DAT: the header of area 3 has a blank title\n"},
      {"area records missing for several headers: the first is named", 0, "",
       [](Bbs& bbs) {
         bbs.areaCount = 5;  // records for areas 1 and 2; area 3 has no files
         bbs.files[1].area = 4;
         bbs.files.push_back(bbs.files[1]);
         // The files now lie in areas 1, 4 and 5. The last two get headers without a title, hence
         // "2 headers" and "the first of area 4"; area 3 is not counted because it gets none.
         bbs.files.back().area = 5;
       },
       "korviden: warning: FILEAREA.DAT holds fewer records than the 5 areas of MAKEWILD.DAT: "
       "C:\\BBS\\FILEAREA.DAT: 2 headers have a blank title, the first of area 4\n"},
      {"no file record", 0, "", [](Bbs& bbs) { bbs.files.clear(); },
       "korviden: warning: ALLFILES.DAT holds no file record: C:\\BBS\\FILEDB\\ALLFILES.DAT: "
       "every area's old header is deleted and none is written\n"},
  };
  // An undisturbed run whose standard output is the yardstick for every row below.
  FakePlatform soundRun;
  soundRun.SetTerminal(false);
  InstallBbs(soundRun, SmallBbs());
  // Stops the test on failure, since comparing the rows with a broken yardstick would prove
  // nothing.
  ASSERT_EQ(RunProgram(soundRun, "pellmore -q"), 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakePlatform platform;
    platform.SetTerminal(false);
    Bbs bbs = SmallBbs();
    // Comes before the install, the reverse of ExpectStderrOfRun, because it edits the data and
    // not the installed files.
    if (c.change) c.change(bbs);
    InstallBbs(platform, bbs);
    if (c.line != 0) {
      // Takes the configuration lines from the row's own Bbs and swaps a single one, so that no
      // other line can cause a warning.
      std::vector<std::string> lines = sample_bbs::ConfigLines(bbs);
      lines[c.line - 1] = c.text;
      platform.AddFile("PELLMORE.CFG", sample_bbs::EncodeConfig(lines));
    }
    EXPECT_EQ(RunProgram(platform, "pellmore -q"), 0);
    EXPECT_EQ(platform.Stderr(), c.stderrText);
    // Holds even for rows that change which headers are written: a warning may add to standard
    // error only.
    EXPECT_EQ(platform.Stdout(), soundRun.Stdout()) << "standard output is as ever";
  }
}

// A control byte is shown as "^" and the character 64 places higher: ESC, 0x1b, becomes "^["
// (0x5b), CR "^M" and NUL "^@". DEL, 0x7f, becomes "^?". A stray line end in a name thus cannot
// split the message in two.
TEST(Diagnostics, ControlBytesAreShownInCaretForm) {
  // The third string needs its length of 4, because without it the constructor would stop at the
  // NUL and drop "y" and DEL.
  EXPECT_EQ(DiagnosticLine({"what\x1b[2J", "a\r\nb", std::string("x\0y\x7f", 4)}),
            "korviden: what^[[2J: a^M^Jb: x^@y^?\n");
  // An empty path goes together with its separator, so messages without a file, such as the memory
  // one, show no doubled colon.
  EXPECT_EQ(DiagnosticLine({"insufficient memory", "", "why"}),
            "korviden: insufficient memory: why\n");
}

// Standard error is written only after the terminal has been given back, so
// that no painted screen hides it.
TEST(Diagnostics, ComeAfterTheTerminalIsRestored) {
  FakePlatform platform;
  const Bbs bbs = SmallBbs();
  InstallBbs(platform, bbs);
  // Leads the run into FileAccessErrorExit, which paints its line on the screen and pauses there:
  // the case where an early message would be hidden.
  platform.RemoveFile(bbs.fileDbDirectory + "ALLFILES.DAT");
  // -1 means the hook never ran. The 0 expected below therefore proves both that the clock was
  // read and that no restore had come by then.
  int restoresBefore = -1;
  // Notes the restore count at each clock call while standard error is still empty, so the value
  // left is the one from the last call before the message appeared.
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
  // Each row reaches a different wait and is played twice, with and without a terminal, so that
  // the terminal alone decides whether time passes.
  struct Case {
    const char* tail;
    bool removeDatabase;
    // A counted second is taken as 989 ms, so the ten-second error pause comes to 9890 ms and the
    // countdown to 5934.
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
      // The quiet switch in this row does not shorten the error pause; only the missing terminal
      // does.
      if (c.removeDatabase) platform.RemoveFile(bbs.fileDbDirectory + "ALLFILES.DAT");
      // The status is left unchecked because the rows end differently, one completing and two
      // failing; only the time spent matters here.
      RunProgram(platform, c.tail);
      // The 10 ms of slack let the countdown end anywhere from 5924 to 5944. The subtraction is
      // done before the cast and relies on the clock never falling below its start of 1000.
      EXPECT_NEAR(static_cast<double>(platform.Now() - 1000), terminal ? c.waitWithTerminal : 0,
                  10);
    }
  }
}

}  // namespace
}  // namespace korviden
