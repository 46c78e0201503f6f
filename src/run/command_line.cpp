#include "run/command_line.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "identity.h"
#include "platform/ascii.h"

namespace korviden {
namespace {

// One more than the two arguments accepted: a third piece is enough to prove there are too many,
// so splitting can stop there.
constexpr int kMaximumArguments = 3;

constexpr std::string_view kArgumentSeparators = " \t";

bool IsArgumentSeparator(char c) {
  return kArgumentSeparators.find(c) != std::string_view::npos;
}

// These begin an argument even in the middle of a word, so "MYLIST-Q" still
// carries its switch.
bool AlwaysBeginsArgument(char c) {
  return c == '/' || c == '-' || c == '+';
}

// A prefix test, so "-QX" and "/QUIET" count as the switch too.
bool IsQuietSwitch(std::string_view argument) {
  return argument.starts_with("/Q") || argument.starts_with("-Q");
}

// The long options that take a file, as --help lists them.
struct LongOptionText {
  std::string_view name;
  std::string_view meaning;
};
constexpr std::string_view kJsonOption = "json";
constexpr std::string_view kHtmlOption = "html";
constexpr LongOptionText kLongOptionTexts[] = {
    {kJsonOption, "Also write the areas' figures as JSON to FILE."},
    {kHtmlOption, "Also write the areas as a web page to FILE."},
};
constexpr size_t kOptionColumn = 13;

std::string OptionFault(std::string_view what) {
  std::string line = "korviden: ";
  line += what;
  line += "; see korviden --help\n";
  return line;
}

// One word of "--name" or "--name=value" into the options; a fault's message.
std::optional<std::string> TakeLongOption(const std::string& word, LongOptions* options) {
  const size_t equals = word.find('=');
  const std::string_view name = std::string_view(word).substr(2, equals - 2);
  const bool hasValue = equals != std::string::npos;
  const std::string value = hasValue ? word.substr(equals + 1) : std::string();
  std::string* path = name == kJsonOption   ? &options->outputs.jsonPath
                      : name == kHtmlOption ? &options->outputs.htmlPath
                                            : nullptr;
  const std::string option = "--" + std::string(name);
  if (path != nullptr) {
    if (value.empty())
      return OptionFault("option " + option + " needs a file: " + option + "=FILE");
    if (!path->empty()) return OptionFault("option " + option + " given twice");
    *path = value;
    return std::nullopt;
  }
  if (name == "help" || name == "version") {
    if (hasValue) return OptionFault("option " + option + " takes no value");
    return OptionFault("option " + option + " stands alone");
  }
  return OptionFault("unknown option " + option);
}

}  // namespace

bool IsLongOption(std::string_view word) {
  return word.size() > 2 && word.starts_with("--") && word[2] >= 'a' && word[2] <= 'z';
}

std::vector<CommandWord> WordsOfTail(std::string_view rawTail) {
  std::vector<CommandWord> words;
  if (rawTail.empty()) return words;
  size_t start = 0;
  for (;;) {
    const size_t end = std::min(rawTail.find(' ', start), rawTail.size());
    const std::string word(rawTail.substr(start, end - start));
    words.push_back({word, word});
    if (end == rawTail.size()) return words;
    start = end + 1;
  }
}

std::optional<std::string> TakeLongOptions(const std::vector<CommandWord>& words,
                                           LongOptions* options) {
  LongOptions taken;
  size_t first = 0;
  while (first < words.size() && IsLongOption(words[first].system)) {
    if (std::optional<std::string> fault = TakeLongOption(words[first].system, &taken)) {
      return fault;
    }
    ++first;
  }
  for (size_t i = first; i < words.size(); ++i) {
    if (i > first) taken.rawTail += ' ';
    taken.rawTail += words[i].dos;
  }
  *options = std::move(taken);
  return std::nullopt;
}

std::optional<CutName> FindCutName(std::string_view tail) {
  size_t start = 0;
  while (start < tail.size()) {
    const size_t end = std::min(tail.find_first_of(kArgumentSeparators, start), tail.size());
    const std::string_view word = tail.substr(start, end - start);
    CutName cut;
    size_t nameEnd = word.size();
    // Starts at 1 because a word's first character begins an argument anyway and cuts nothing.
    for (size_t i = 1; i < word.size(); ++i) {
      if (!AlwaysBeginsArgument(word[i])) continue;
      if (IsQuietSwitch(word.substr(i))) {  // MYLIST-Q: the switch, no cut
        nameEnd = i;
        break;
      }
      // Keeps the first cut but scans on, since a switch may still end the name: "A-B-Q" gives the
      // name "A-B", cut at "-".
      if (cut.cutAt == 0) cut.cutAt = word[i];
    }
    if (cut.cutAt != 0) {
      cut.name = std::string(word.substr(0, nameEnd));
      return cut;
    }
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> FindBlankCutName(std::string_view tail) {
  size_t first = std::string_view::npos;
  size_t last = 0;
  int words = 0;
  size_t start = 0;
  while (start < tail.size()) {
    const size_t end = std::min(tail.find_first_of(kArgumentSeparators, start), tail.size());
    if (end > start && !AlwaysBeginsArgument(tail[start])) {
      if (words++ == 0) first = start;
      last = end;
    }
    start = end + 1;
  }
  if (words < 2) return std::nullopt;
  const std::string_view name = tail.substr(first, last - first);
  // Words that are no file name ("A B C") are plain extra arguments.
  if (name.find_first_of("\\:.") == std::string_view::npos) return std::nullopt;
  return std::string(name);
}

std::optional<InformationRequest> FindInformationRequest(std::string_view rawTail) {
  if (rawTail == "--help") return InformationRequest::kHelp;
  if (rawTail == "--version") return InformationRequest::kVersion;
  return std::nullopt;
}

// Lines end in CR LF, as every line the program writes to standard output
// does. The usage text's opening empty line, which separates it from the
// title line on DOS, is left out: here nothing stands before it.
std::string InformationText(InformationRequest request) {
  std::string text;
  if (request == InformationRequest::kVersion) {
    text += kProgramTitle;
    text += " (korviden ";
    text += kProgramVersion;
    text += ")\r\n";
    return text;
  }
  for (std::string_view line : kUsageLines) {
    if (text.empty() && line.empty()) continue;
    text += line;
    text += "\r\n";
  }
  text += "\r\nOptions before <configfile>:\r\n";
  for (const LongOptionText& option : kLongOptionTexts) {
    text += "--";
    text += option.name;
    text += "=FILE";
    text += std::string(kOptionColumn - option.name.size() - 7, ' ');
    text += option.meaning;
    text += "\r\n";
  }
  text += "\r\nSee ";
  text += kManualName;
  text += " for the configuration file and the messages.\r\n";
  return text;
}

std::string TakeCommandTail(std::string_view raw) {
  const size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  std::string_view text = raw.substr(first);
  // The length 2 is spelled out because the NUL inside the literal would otherwise end the set
  // after CR.
  text = text.substr(0, text.find_first_of(std::string_view("\r\0", 2)));
  return AsciiUpper(text);
}

bool IsUsageRequest(std::string_view tail) {
  return tail == "" || tail == "?" || tail == "/?";
}

std::vector<std::string> SplitArguments(std::string_view text, int maximum) {
  std::vector<std::string> arguments;
  bool open = false;
  for (char c : text) {
    if (IsArgumentSeparator(c)) {
      open = false;
      continue;
    }
    if (!open || AlwaysBeginsArgument(c)) {
      if (static_cast<int>(arguments.size()) >= maximum) break;
      arguments.emplace_back();
      open = true;
    }
    arguments.back() += c;
  }
  return arguments;
}

std::optional<ErrorCode> ParseCommandLine(std::string_view tail, RunSettings& settings) {
  const std::vector<std::string> arguments = SplitArguments(tail, kMaximumArguments);
  // Counted before the switches are looked at, so "X -Q -Q" is too many arguments and not a
  // doubled switch.
  if (arguments.size() > 2) return ErrorCode::kTooManyArguments;

  bool quiet = false;
  std::string configFileName;
  for (const std::string& argument : arguments) {
    if (IsQuietSwitch(argument)) {
      if (quiet) return ErrorCode::kTooManyQuietSwitches;
      quiet = true;
    } else {
      configFileName = argument;  // a later name replaces an earlier one
    }
  }
  if (configFileName.empty()) return ErrorCode::kNoConfigFileName;

  // Stored only after the last check, which is what keeps `settings` unchanged on a fault.
  settings.configFileName = configFileName;
  settings.quiet = quiet;
  return std::nullopt;
}

}  // namespace korviden
