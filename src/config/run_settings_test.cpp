/*
 * Tests ReadConfiguration by handing it byte strings through a FakePlatform and checking the
 * settings, the status and the notes that come back. TypicalLines supplies a valid configuration,
 * a test alters single lines or the line ends, JoinLines turns the lines into file bytes, and
 * ReadBytes runs the reader on them. ExpectTypicalSettings is the counterpart of TypicalLines, so
 * the two must change together. ReadBytes builds a new platform on each call, which keeps an
 * injected failure from reaching the next read.
 */
#include "config/run_settings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_platform.h"

namespace korviden {
namespace {

using Items = std::vector<std::string>;

// 22 lines in which every line this program reads holds a telling value.
std::vector<std::string> TypicalLines() {
  std::vector<std::string> lines(kConfigurationLines, "unused");
  lines[0] = "  C:\\BBS  ";
  lines[5] = "=-=-=";
  lines[6] = "INCLUDE 1-5,7";
  lines[15] = "Y";
  lines[16] = "yes";
  lines[19] = " y";
  lines[20] = "  *** Description withheld ***  ";
  lines[21] = "  3;9-12";
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines, std::string_view lineEnd = "\r\n") {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += lineEnd;
  }
  return text;
}

// `number` counts from 1 and must lie within 1 to 22, as the index is not checked. A line end
// inside `text` would push the later lines down and change what they mean.
std::string WithLine(int number, std::string_view text) {
  std::vector<std::string> lines = TypicalLines();
  lines[number - 1] = std::string(text);
  return JoinLines(lines);
}

// EXPECT rather than ASSERT, so that one wrong field does not hide the state of the others.
void ExpectTypicalSettings(const RunSettings& settings) {
  EXPECT_EQ(settings.bbsDirectory, "C:\\BBS\\");
  EXPECT_EQ(settings.titleFillChar, '=');
  EXPECT_EQ(settings.selectionMode, SelectionMode::kInclude);
  EXPECT_EQ(settings.selectionList.items, (Items{"1-5", "7"}));
  EXPECT_TRUE(settings.allowMarkedFiles);
  EXPECT_TRUE(settings.allowFlaggedFiles);
  EXPECT_TRUE(settings.replaceDescriptions);
  EXPECT_EQ(settings.replacementText, "  *** Description withheld ***  ");
  EXPECT_EQ(settings.replacementList.items, (Items{"3", "9-12"}));
}

// Reads `bytes` as MYLIST.CFG, named MYLIST on the command line, on a
// platform prepared by `prepare`; the file must be closed afterwards.
ConfigurationStatus ReadBytes(std::string_view bytes, RunSettings& settings,
                              void (*prepare)(FakePlatform&) = nullptr) {
  FakePlatform platform;
  platform.AddFile("MYLIST.CFG", bytes);
  // Runs once the file exists, so a failure can be tied to it by name. Being a plain function
  // pointer, it accepts only lambdas that capture nothing.
  if (prepare != nullptr) prepare(platform);
  settings.configFileName = "MYLIST";
  const ConfigurationStatus status = ReadConfiguration(platform, settings);
  // Checked after failed reads as well: ReadConfiguration closes an opened file before it looks at
  // the status.
  EXPECT_EQ(platform.OpenFileCount(), 0u) << "the file was left open";
  return status;
}

TEST(ReadConfigurationTest, ReadsTheSettingsLines) {
  RunSettings settings;
  ASSERT_TRUE(ReadBytes(JoinLines(TypicalLines()), settings).ok());
  EXPECT_EQ(settings.configFileName, "MYLIST.CFG");
  ExpectTypicalSettings(settings);
}

TEST(ReadConfigurationTest, TakesEveryLineEnd) {
  const std::vector<std::string> lines = TypicalLines();
  std::string mixed;
  const char* const ends[] = {"\n", "\r", "\r\n"};
  for (size_t i = 0; i < lines.size(); ++i) mixed += lines[i] + ends[i % 3];
  std::string lastLineOpen = JoinLines(lines);
  lastLineOpen.resize(lastLineOpen.size() - 2);
  // Line 1 fills the first block to its last byte but one, so the CR of its
  // line end is the last byte of the block and the LF the first of the next.
  std::vector<std::string> split = lines;
  // The 6 characters of the path and 65,529 blanks make 65,535 bytes, so the CR sits at offset
  // 65,535 and the LF at 65,536. Trimming removes the blanks, which is why the typical directory
  // is still expected.
  split[0] = "C:\\BBS" + std::string(64 * 1024 - 1 - 6, ' ');
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"LF", JoinLines(lines, "\n")},
      {"CR", JoinLines(lines, "\r")},
      {"mixed", mixed},
      {"last line without line end", lastLineOpen},
      {"CR LF across blocks", JoinLines(split)},
      {"Ctrl-Z after the last line", JoinLines(lines) + "\x1a" + "more\r\n"},
      {"Ctrl-Z ends line 22", lastLineOpen + "\x1a" + "more"},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    RunSettings settings;
    ASSERT_TRUE(ReadBytes(bytes, settings).ok());
    ExpectTypicalSettings(settings);
  }
}

TEST(ReadConfigurationTest, FailsWithFewerThan22Lines) {
  std::vector<std::string> lines = TypicalLines();
  lines.pop_back();
  const std::string twentyOne = JoinLines(lines);
  // The Ctrl-Z stands in a literal of its own because a hex escape takes in every hex digit after
  // it: written together with the "3", it would become a different escape. Where it follows a line
  // end it adds no empty line, so the count stays at 21.
  const struct {
    std::string name, bytes;
    int lines;
  } cases[] = {
      {"21 lines", twentyOne, 21},
      {"21 lines, Ctrl-Z, more lines", twentyOne + "\x1a" + "3\r\n4\r\n", 21},
      {"21 lines, line end, Ctrl-Z", twentyOne + "\x1a", 21},
      {"10 lines, the last without its end", "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n10", 10},
      {"empty file", "", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RunSettings settings;
    const ConfigurationStatus status = ReadBytes(c.bytes, settings);
    EXPECT_EQ(status.fault, ConfigurationFault::kTooShort);
    EXPECT_EQ(status.linesRead, c.lines);
    EXPECT_EQ(settings.bbsDirectory, "");  // nothing was taken over
  }
}

TEST(ReadConfigurationTest, AnEmptyLine22StillCounts) {
  RunSettings settings;
  ASSERT_TRUE(ReadBytes(WithLine(22, ""), settings).ok());
  EXPECT_TRUE(settings.replacementList.items.empty());
}

TEST(ReadConfigurationTest, AddsCfgOnlyToANameWithoutAPoint) {
  // A point anywhere in the name counts, also one in a directory part, so the last two names are
  // opened without an extension.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"MYLIST", "MYLIST.CFG"},
      {"MYLIST.CFG", "MYLIST.CFG"},
      {"MYLIST.TXT", "MYLIST.TXT"},
      {"..\\MYLIST", "..\\MYLIST"},
      {"C:\\PELL.V2\\MYLIST", "C:\\PELL.V2\\MYLIST"},
  };
  for (const auto& [given, opened] : cases) {
    FakePlatform platform;
    platform.AddFile(opened, JoinLines(TypicalLines()));
    RunSettings settings;
    settings.configFileName = given;
    EXPECT_TRUE(ReadConfiguration(platform, settings).ok()) << given;
    EXPECT_EQ(settings.configFileName, opened);
  }
}

TEST(ReadConfigurationTest, FailsWhenTheFileCannotBeOpenedReadOrClosed) {
  FakePlatform empty;
  RunSettings settings;
  settings.configFileName = "MISSING";
  ConfigurationStatus status = ReadConfiguration(empty, settings);
  EXPECT_EQ(status.fault, ConfigurationFault::kNotOpened);
  EXPECT_EQ(status.error, kFileNotFound);

  const std::string bytes = JoinLines(TypicalLines());
  // The first read asks for 64 KiB from offset 0 and so takes in offset 40.
  status = ReadBytes(bytes, settings, [](FakePlatform& platform) {
    platform.FailReadAt("MYLIST.CFG", 40, kDeviceIoError);
  });
  EXPECT_EQ(status.fault, ConfigurationFault::kNotRead);
  EXPECT_EQ(status.error, kDeviceIoError);
  // All 22 lines arrive intact here; the failed close alone turns the result into kNotRead.
  status = ReadBytes(bytes, settings, [](FakePlatform& platform) {
    platform.FailClose("MYLIST.CFG", kDeviceIoError);
  });
  EXPECT_EQ(status.fault, ConfigurationFault::kNotRead);
  EXPECT_EQ(status.error, kDeviceIoError);
}

TEST(ReadConfigurationTest, ReadsNothingAfterLine22) {
  // A read of the second block would fail: it must never be made.
  const std::string bytes = JoinLines(TypicalLines()) + std::string(200 * 1024, 'x');
  RunSettings settings;
  ASSERT_TRUE(ReadBytes(bytes, settings, [](FakePlatform& platform) {
                platform.FailReadAt("MYLIST.CFG", 64 * 1024 + 1, kDeviceIoError);
              }).ok());
  ExpectTypicalSettings(settings);
}

TEST(ReadConfigurationTest, KeepsNulBytesAndCutsLinesAt64KiB) {
  std::vector<std::string> lines = TypicalLines();
  lines[1] = std::string(kLongestLine, 'x');  // exactly the limit: whole, no note
  lines[2] = std::string(300 * 1024, 'L');    // an unused line over several blocks
  // The explicit length keeps the NUL; built from the bare literal, the string would end before it
  // and be empty.
  lines[5] = std::string("\0=", 2);
  // 3 + 102,400 bytes, of which the first 65,536 are kept. The NUL counts as an ordinary
  // character.
  lines[20] = std::string("A\0B", 3) + std::string(100 * 1024, 'r');
  RunSettings settings;
  const ConfigurationStatus status = ReadBytes(JoinLines(lines), settings);
  ASSERT_TRUE(status.ok());
  EXPECT_EQ(settings.titleFillChar, '\0');
  EXPECT_EQ(settings.replacementText, lines[20].substr(0, kLongestLine));
  EXPECT_EQ(settings.replacementList.items, (Items{"3", "9-12"}));  // the line after a cut one
  ASSERT_EQ(status.notes.size(), 2u);
  EXPECT_EQ(status.notes[0].line, 3);
  EXPECT_EQ(status.notes[0].oddity, LineOddity::kTooLong);
  EXPECT_EQ(status.notes[1].line, 21);
  EXPECT_EQ(status.notes[1].oddity, LineOddity::kTooLong);
}

TEST(ReadConfigurationTest, Line1IsTheTrimmedBbsDirectory) {
  // Only blanks are trimmed, so a tab stays part of the path. A backslash is added unless one
  // already ends the text, and an empty or blank line becomes a lone backslash.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\BBS", "C:\\BBS\\"},
      {"C:\\BBS\\", "C:\\BBS\\"},
      {"   C:\\BBS   ", "C:\\BBS\\"},
      {"", "\\"},
      {"    ", "\\"},
      {"\tC:\\BBS\t", "\tC:\\BBS\t\\"},
  };
  for (const auto& [line, directory] : cases) {
    RunSettings settings;
    ASSERT_TRUE(ReadBytes(WithLine(1, line), settings).ok());
    EXPECT_EQ(settings.bbsDirectory, directory) << "line 1: " << line;
  }
}

TEST(ReadConfigurationTest, Line6GivesTheTitleFillChar) {
  RunSettings settings;
  ASSERT_TRUE(ReadBytes(WithLine(6, ""), settings).ok());
  EXPECT_EQ(settings.titleFillChar, ' ');

  // Lines 2 to 5 pass through the same field and leave no trace.
  std::vector<std::string> lines = TypicalLines();
  for (int i = 1; i <= 4; ++i) lines[i] = "#";
  lines[5] = "*";
  ASSERT_TRUE(ReadBytes(JoinLines(lines), settings).ok());
  EXPECT_EQ(settings.titleFillChar, '*');
}

TEST(ReadConfigurationTest, Line7GivesModeAndListFromThe8thCharacter) {
  struct Case {
    std::string line;
    SelectionMode mode;
    Items items;
  };
  // The mode comes from the first two letters after leading blanks, the list from index 7 of the
  // untrimmed line. In "IN 12,14" index 7 is the final 4, so the list is just "4"; two leading
  // blanks before INCLUDE put index 7 on its D, giving "DE". The list is parsed even when the mode
  // is kNone.
  const std::vector<Case> cases = {
      {"INCLUDE 1-5,7", SelectionMode::kInclude, {"1-5", "7"}},
      {"exclude 3", SelectionMode::kExclude, {"3"}},
      {"ALL    1-5", SelectionMode::kNone, {"1-5"}},
      {"IN 12,14", SelectionMode::kInclude, {"4"}},
      {"  INCLUDE 1-5", SelectionMode::kInclude, {"DE", "1-5"}},
      {"in", SelectionMode::kInclude, {}},
      {"Ex 1234567", SelectionMode::kExclude, {"567"}},
      {"\tIN 1-5,9", SelectionMode::kNone, {"9"}},  // a tab is not a blank
      {"I", SelectionMode::kNone, {}},
      {"", SelectionMode::kNone, {}},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    ASSERT_TRUE(ReadBytes(WithLine(7, c.line), settings).ok());
    EXPECT_EQ(settings.selectionMode, c.mode) << "line 7: " << c.line;
    EXPECT_EQ(settings.selectionList.items, c.items) << "line 7: " << c.line;
  }
}

TEST(ReadConfigurationTest, Lines16_17And20AreYesWhenTheyBeginWithY) {
  const std::vector<std::pair<std::string, bool>> cases = {
      {"Y", true},  {"yes", true}, {" Y", true},   {"    y!", true}, {"N", false},
      {"1", false}, {"", false},   {"   ", false}, {"\tY", false},   {"NY", false},
  };
  for (const auto& [text, yes] : cases) {
    for (int number : {16, 17, 20}) {
      std::vector<std::string> lines = TypicalLines();
      // With the other two lines at N, an answer stored in the wrong field shows up as a mismatch.
      lines[15] = lines[16] = lines[19] = "N";
      lines[number - 1] = text;
      RunSettings settings;
      ASSERT_TRUE(ReadBytes(JoinLines(lines), settings).ok());
      SCOPED_TRACE("line " + std::to_string(number) + ": \"" + text + "\"");
      EXPECT_EQ(settings.allowMarkedFiles, number == 16 && yes);
      EXPECT_EQ(settings.allowFlaggedFiles, number == 17 && yes);
      EXPECT_EQ(settings.replaceDescriptions, number == 20 && yes);
    }
  }
}

TEST(ReadConfigurationTest, Line21IsKeptAsRead) {
  RunSettings settings;
  ASSERT_TRUE(ReadBytes(WithLine(21, "   leading and trailing\t "), settings).ok());
  EXPECT_EQ(settings.replacementText, "   leading and trailing\t ");
}

}  // namespace
}  // namespace korviden
