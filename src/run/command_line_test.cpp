/*
 * Tables of inputs and expected results pin down how a command line is read, from the raw text to
 * the file name and the quiet switch. Most parsing cases go through TakeCommandTail first, so they
 * are written as a user types them and also cover the upper-casing. The long-option tests instead
 * start from words already split, which Words builds. Cases of failing input also check that the
 * caller's result object is left as it was.
 */
#include "run/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "identity.h"

namespace korviden {
namespace {

using Arguments = std::vector<std::string>;

TEST(TakeCommandTailTest, SkipsLeadingBlanksCutsAndCapitalises) {
  // The NUL case gives its length of 3, because a string built from the bare literal would end at
  // the NUL and never test the cut. "{" directly follows "z" in ASCII, so the last case catches an
  // upper-casing range that runs one too far, while the byte 84 hex must pass through unchanged.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"   mylist -q", "MYLIST -Q"},
      {"mylist  ", "MYLIST  "},  // trailing blanks stay
      {"a\rb", "A"},
      {std::string("a\0b", 3), "A"},
      {"\tmylist", "\tMYLIST"},  // only blanks are skipped
      {"   ", ""},
      {"", ""},
      {"\x84 z{}", "\x84 Z{}"},  // only a to z change
  };
  for (const auto& [raw, tail] : cases) EXPECT_EQ(TakeCommandTail(raw), tail) << raw;
}

TEST(IsUsageRequestTest, IsTheEmptyTailOrAQuestionMarkAlone) {
  for (const char* tail : {"", "?", "/?"}) EXPECT_TRUE(IsUsageRequest(tail)) << tail;
  for (const char* tail : {"/? ", "? ", "-?", "??", "MYLIST"}) {
    EXPECT_FALSE(IsUsageRequest(tail)) << tail;
  }
  // Leading blanks are gone by the time the tail is tested.
  EXPECT_TRUE(IsUsageRequest(TakeCommandTail("   /?")));
  // Only leading blanks are dropped, so the blank after "/?" survives and the tail is no usage
  // request; ParseCommandLine then takes "/?" as a file name, as its own table shows.
  EXPECT_FALSE(IsUsageRequest(TakeCommandTail("/? ")));
}

TEST(SplitArgumentsTest, SplitsAtBlanksTabsAndBeforeSwitchCharacters) {
  struct Case {
    std::string text;
    int maximum;
    Arguments arguments;
  };
  // The maximum counts arguments, and the surplus is dropped without a sign: "W/X/Y/Z" with 3
  // loses "/Z", and 0 gives an empty list even for text that holds words.
  const std::vector<Case> cases = {
      {"MYLIST -Q", 3, {"MYLIST", "-Q"}},
      {"MYLIST\t-Q", 3, {"MYLIST", "-Q"}},
      {"MYLIST-Q", 3, {"MYLIST", "-Q"}},
      {"MY-LIST.CFG", 3, {"MY", "-LIST.CFG"}},
      {"-QMYLIST", 3, {"-QMYLIST"}},
      {"A+B", 3, {"A", "+B"}},
      {"--", 3, {"-", "-"}},
      {"W/X/Y/Z", 3, {"W", "/X", "/Y"}},
      {"A B C D E", 3, {"A", "B", "C"}},
      {"  A \t B  ", 3, {"A", "B"}},
      {"", 3, {}},
      {"A B", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SplitArguments(c.text, c.maximum), c.arguments) << c.text;
  }
}

TEST(ParseCommandLineTest, FindsTheFileNameAndTheQuietSwitch) {
  struct Case {
    std::string rawTail;
    std::string configFileName;
    bool quiet;
  };
  // A later argument that is no quiet switch replaces an earlier one: "X Y" yields "Y", and
  // "MY-LIST.CFG", split into "MY" and "-LIST.CFG", yields the second piece. "+" splits as "-"
  // does but never makes a quiet switch, so "+Q" is a file name, while "-QX" and "/QUIET" count as
  // quiet by their first two characters.
  const std::vector<Case> cases = {
      {"mylist -q", "MYLIST", true},
      {"MYLIST", "MYLIST", false},
      {"-Q MYLIST", "MYLIST", true},
      {"MYLIST/QUIET", "MYLIST", true},
      {"MYLIST -QX", "MYLIST", true},
      {"MYLIST-Q", "MYLIST", true},
      {"MYLIST\t-Q", "MYLIST", true},
      {"+Q", "+Q", false},
      {"X Y", "Y", false},
      {"MY-LIST.CFG", "-LIST.CFG", false},
      {"/? ", "/?", false},
  };
  for (const Case& c : cases) {
    RunSettings settings;
    ASSERT_EQ(ParseCommandLine(TakeCommandTail(c.rawTail), settings), std::nullopt) << c.rawTail;
    EXPECT_EQ(settings.configFileName, c.configFileName) << c.rawTail;
    EXPECT_EQ(settings.quiet, c.quiet) << c.rawTail;
  }
}

TEST(ParseCommandLineTest, NamesTheFirstFaultByPrecedence) {
  // Several tails hold two faults at once and so fix the order: "X -Q -Q" has three arguments and
  // two quiet switches and reports the arguments; "-Q -Q" has two switches and no name and reports
  // the switches.
  const std::vector<std::pair<std::string, ErrorCode>> cases = {
      {"X Y Z", ErrorCode::kTooManyArguments},     {"X -Q -Q", ErrorCode::kTooManyArguments},
      {"-Q -Q -Q", ErrorCode::kTooManyArguments},  {"W/X/Y/Z", ErrorCode::kTooManyArguments},
      {"-Q -Q", ErrorCode::kTooManyQuietSwitches}, {"-Q/Q", ErrorCode::kTooManyQuietSwitches},
      {"-Q", ErrorCode::kNoConfigFileName},        {"-QMYLIST", ErrorCode::kNoConfigFileName},
  };
  for (const auto& [rawTail, fault] : cases) {
    RunSettings settings;
    settings.configFileName = "BEFORE";
    EXPECT_EQ(ParseCommandLine(TakeCommandTail(rawTail), settings), fault) << rawTail;
    EXPECT_EQ(settings.configFileName, "BEFORE") << rawTail;
    // The switch was present in tails such as "-Q", yet a fault must keep it from reaching the
    // settings.
    EXPECT_FALSE(settings.quiet) << rawTail;
  }
}

// Only the whole command line, exactly as passed, asks; anything else is a
// DOS command line as before.
TEST(FindInformationRequestTest, IsTheWholeCommandLineExactly) {
  EXPECT_EQ(FindInformationRequest("--help"), InformationRequest::kHelp);
  EXPECT_EQ(FindInformationRequest("--version"), InformationRequest::kVersion);
  for (const char* rawTail : {"--HELP", "--Version", " --help", "--help ", "--help -q",
                              "pellmore --help", "-help", "--helpx", "--versio", "-- help", ""}) {
    EXPECT_EQ(FindInformationRequest(rawTail), std::nullopt) << rawTail;
  }
}

TEST(InformationTextTest, UsageWithThePageOrTitleWithTheBuildVersion) {
  // The expected text starts at "Usage:", so the empty first line of kUsageLines must not appear
  // in the help answer.
  EXPECT_EQ(InformationText(InformationRequest::kHelp),
            "Usage: KORVIDEN <configfile> [-q]\r\n"
            "\r\n"
            "<configfile> PELLMORE's Configuration File\r\n"
            "-q           Keep [Q]uiet, don't do any screenwriting.\r\n"
            "\r\n"
            "Options before <configfile>:\r\n"
            "--json=FILE  Also write the areas' figures as JSON to FILE.\r\n"
            "--html=FILE  Also write the areas as a web page to FILE.\r\n"
            "\r\n"
            "See " +
                std::string(kManualName) + " for the configuration file and the messages.\r\n");
  EXPECT_EQ(InformationText(InformationRequest::kVersion),
            "KorVIDEN v2.03 (korviden " + std::string(kProgramVersion) + ")\r\n");
  // The comparison above uses the same constant on both sides and would pass with an empty
  // version.
  EXPECT_FALSE(kProgramVersion.empty());
}

// Both forms of a word get the same bytes, so tests built on this cannot tell which form a path
// was taken from.
std::vector<CommandWord> Words(const Arguments& arguments) {
  std::vector<CommandWord> words;
  for (const std::string& argument : arguments) words.push_back({argument, argument});
  return words;
}

TEST(LongOptionsTest, LeadingLongOptionsThenTheDosTailAsGiven) {
  struct Case {
    Arguments words;
    std::string json, html, tail;
  };
  // A blank inside a word belongs to the value, and only the first "=" separates it, so
  // "--html=x=y" gives "x=y". The first word that is no long option ends the search: "--json=x"
  // after "pellmore" stays in the tail.
  const std::vector<Case> cases = {
      {{"pellmore", "-q"}, "", "", "pellmore -q"},
      {{"--json=a b.json", "--html=x=y", "pellmore", "-q"}, "a b.json", "x=y", "pellmore -q"},
      {{"--html=p.html", "pellmore", "--json=x"}, "", "p.html", "pellmore --json=x"},
      {{"--JSON=A", "-q"}, "", "", "--JSON=A -q"},  // not ours: a DOS word
      {{"--HELP"}, "", "", "--HELP"},
      {{"--", "x"}, "", "", "-- x"},
      {{"--1=x"}, "", "", "--1=x"},
      {{}, "", "", ""},
  };
  for (const Case& c : cases) {
    LongOptions options;
    EXPECT_EQ(TakeLongOptions(Words(c.words), &options), std::nullopt) << c.tail;
    EXPECT_EQ(options.outputs.jsonPath, c.json);
    EXPECT_EQ(options.outputs.htmlPath, c.html);
    EXPECT_EQ(options.rawTail, c.tail);
  }
}

TEST(LongOptionsTest, FaultsAreNamedAndChangeNothing) {
  const std::vector<std::pair<Arguments, std::string>> cases = {
      {{"--jsn=x", "pellmore"}, "unknown option --jsn"},
      {{"--json", "pellmore"}, "option --json needs a file: --json=FILE"},
      {{"--html=", "pellmore"}, "option --html needs a file: --html=FILE"},
      {{"--json=a", "--json=b", "pellmore"}, "option --json given twice"},
      {{"--help", "pellmore"}, "option --help stands alone"},
      {{"--json=a", "--version"}, "option --version stands alone"},
      {{"--help=x"}, "option --help takes no value"},
      {{"--quiet"}, "unknown option --quiet"},
  };
  for (const auto& [words, what] : cases) {
    LongOptions options;
    options.rawTail = "unchanged";
    // The message ends in a bare line feed, unlike the CR LF lines of InformationText.
    EXPECT_EQ(TakeLongOptions(Words(words), &options),
              "korviden: " + what + "; see korviden --help\n");
    EXPECT_EQ(options.rawTail, "unchanged");
  }
}

TEST(LongOptionsTest, WordsOfTailJoinBackToTheTail) {
  for (const char* tail : {"", "pellmore -q", " a  b ", "--json=x pellmore"}) {
    std::string joined;
    const std::vector<CommandWord> words = WordsOfTail(tail);
    // Empty words carry the extra blanks: " a  b " has four blanks and so needs five words, three
    // of them empty, to join back unchanged.
    for (size_t i = 0; i < words.size(); ++i) joined += (i > 0 ? " " : "") + words[i].dos;
    EXPECT_EQ(joined, tail);
  }
}

}  // namespace
}  // namespace korviden
