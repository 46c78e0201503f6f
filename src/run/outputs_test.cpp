// Whole runs with the outputs beside the headers, in the in-memory
// platform: what they write, that the rest of the run stays as it is
// without them, and the paths refused before the scan.
#include "run/outputs.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fixtures.h"
#include "run/run_sequence.h"

namespace korviden {
namespace {

using sample_bbs::Bbs;
using sample_bbs::DayNumber;
using sample_bbs::File;

// Three areas: 2 is excluded, 3 has no files.
Bbs ThreeAreas() {
  Bbs bbs;
  // The markup in this name shows the two formats apart: the JSON document must hand it back as it
  // is, the page must carry it as &lt;b&gt;.
  bbs.areaNames = {"Utilities <b>", "Excluded", "Empty"};
  bbs.config.selection = "EXCLUDE 2";
  File f;
  f.name = "TOOL.ZIP";
  f.size = 2000;
  f.area = 1;
  f.date = DayNumber(1994, 3, 5);
  f.lastAccess = DayNumber(1995, 1, 2);
  f.downloads = 7;
  f.description = "Tools & more";
  bbs.files.push_back(f);
  // push_back has stored a copy, so the same record can be changed and added again: areas 1 and 2
  // hold equal files, and only the exclusion sets them apart.
  f.area = 2;
  bbs.files.push_back(f);
  return bbs;
}

// A platform made ready before the run, with an old header and an old document already in place,
// so that a test can tell a file replaced from one left alone. The status stays -1 until Start has
// returned.
struct OutputsRun {
  FakePlatform platform;
  int status = -1;
  explicit OutputsRun(bool terminal = false) {
    platform.SetTerminal(terminal);
    InstallBbs(platform, ThreeAreas());
    platform.AddFile("1.HDR", "old header");
    platform.AddFile("areas.json", "old document");
    // Must exist beforehand for web\areas.html to be accepted; it also serves as the path that is
    // refused for being a directory.
    platform.AddDirectory("web");
  }
  void Start(const std::string& tail) { status = RunProgram(platform, tail); }
};

TEST(Outputs, WrittenBesideTheHeadersWhichStayAsWithoutThem) {
  // Without -q both rounds paint the screen; the credits countdown runs only in the round with a
  // terminal.
  for (const bool terminal : {false, true}) {
    OutputsRun plain(terminal), with(terminal);
    plain.Start("pellmore");
    with.Start("--json=areas.json --html=web\\areas.html pellmore");
    ASSERT_EQ(with.status, 0) << with.platform.Stderr();
    EXPECT_EQ(plain.status, 0);
    EXPECT_EQ(with.platform.Stdout(), plain.platform.Stdout());
    EXPECT_EQ(with.platform.Stderr(), "");
    EXPECT_EQ(with.platform.FileBytes("1.HDR"), plain.platform.FileBytes("1.HDR"));
    EXPECT_TRUE(with.platform.LastPresented().cells == plain.platform.LastPresented().cells);
    std::vector<std::string> outputs = with.platform.FileNames();
    // Only the page is a new name: areas.json was there before either run, so it stands in both
    // lists and needs no erasing.
    std::erase(outputs, "web\\areas.html");
    EXPECT_EQ(outputs, plain.platform.FileNames());  // no temporary file left
    EXPECT_EQ(plain.platform.FileBytes("areas.json"), "old document");

    const nlohmann::json document = nlohmann::json::parse(with.platform.FileBytes("areas.json"));
    ASSERT_EQ(document["areas"].size(), 3u);
    EXPECT_EQ(document["areas"][0]["name"], "Utilities <b>");
    EXPECT_EQ(document["areas"][0]["most_downloaded"]["description"], "Tools & more");
    EXPECT_EQ(document["areas"][1]["no_header"], "not-selected");
    EXPECT_EQ(document["areas"][1]["name"], "Excluded");
    EXPECT_EQ(document["areas"][2]["no_header"], "no-files");
    // The excluded area's file counts too: one in area 1 and one in area 2.
    EXPECT_EQ(document["totals"]["files"], 2);
    const std::string page = with.platform.FileBytes("web\\areas.html");
    EXPECT_NE(page.find("Utilities &lt;b&gt;"), std::string::npos);
    EXPECT_EQ(page.find("Excluded"), std::string::npos);  // left out of the public page
    EXPECT_NE(page.find("<section id=\"area-1\">"), std::string::npos);
    EXPECT_EQ(page.find("<section id=\"area-3\">"), std::string::npos);
  }
}

// Refused before the scan: status 1, one line on standard error, no file
// opened for writing, the old files as they were.
TEST(Outputs, PathsThatCannotBeTakenEndTheRunBeforeTheScan) {
  // The first two diagnostics stop before the system's reason. The header names are spelled in
  // mixed case to show that case does not matter, and 3.Hd$ is area 3's header in the making.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"--json=nowhere\\a.json", "cannot write the --json file: nowhere\\a.json: "},
      {"--html=web", "cannot write the --html file: web: "},
      {"--json=2.hdr", "cannot write the --json file: 2.hdr: that is a header's name (area 2)"},
      {"--html=3.Hd$", "cannot write the --html file: 3.Hd$: that is a header's name (area 3)"},
      {"--json=areas.json --html=areas.json",
       "cannot write the --html file: areas.json: the --json file is the same file"},
  };
  for (const auto& [options, diagnostic] : cases) {
    OutputsRun run;
    // Equal lists afterwards also show that the lock file was not made, since the paths are
    // checked before the lock is taken.
    const std::vector<std::string> before = run.platform.FileNames();
    run.Start(options + " pellmore -q");
    EXPECT_EQ(run.status, 1) << options;
    EXPECT_EQ(run.platform.Stderr().find("korviden: " + diagnostic), 0u) << run.platform.Stderr();
    EXPECT_EQ(run.platform.FileNames(), before) << options;
    EXPECT_EQ(run.platform.FileBytes("1.HDR"), "old header");
    EXPECT_TRUE(run.platform.Log().empty()) << options;
  }
}

// With three areas 4.HDR belongs to none, web\1.hdr lies in another directory, and 01.HDR is not
// how area 1's header is spelled.
TEST(Outputs, HeaderNamesBeyondTheAreasOrElsewhereAreFree) {
  for (const char* options : {"--json=4.HDR", "--json=web\\1.hdr", "--json=01.HDR"}) {
    OutputsRun run;
    run.Start(std::string(options) + " pellmore -q");
    EXPECT_EQ(run.status, 0) << options << run.platform.Stderr();
  }
}

// A write that fails leaves the old document and no temporary file.
TEST(Outputs, AFailedWriteLeavesTheOldFile) {
  OutputsRun run;
  // The document is longer than 10 bytes, so the write breaks off midway, under the temporary
  // name.
  run.platform.FailWriteBeyond("areas.json.tmp", 10, kDiskFull);
  run.Start("--json=areas.json pellmore -q");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.platform.FileBytes("areas.json"), "old document");
  EXPECT_FALSE(run.platform.FileExists("areas.json.tmp"));
  // Position 0 means the message opens with this text, which names the path as it was asked for,
  // not the temporary one.
  EXPECT_EQ(run.platform.Stderr().find("korviden: cannot write the --json file: areas.json: "), 0u)
      << run.platform.Stderr();
}

}  // namespace
}  // namespace korviden
