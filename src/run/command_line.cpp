#include "run/command_line.h"

#include <algorithm>
#include <cstddef>

#include "identity.h"
#include "platform/ascii.h"

namespace korviden {
namespace {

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

bool IsQuietSwitch(std::string_view argument) {
  return argument.starts_with("/Q") || argument.starts_with("-Q");
}

}  // namespace

std::optional<CutName> FindCutName(std::string_view tail) {
  size_t start = 0;
  while (start < tail.size()) {
    const size_t end = std::min(tail.find_first_of(kArgumentSeparators, start), tail.size());
    const std::string_view word = tail.substr(start, end - start);
    CutName cut;
    size_t nameEnd = word.size();
    for (size_t i = 1; i < word.size(); ++i) {
      if (!AlwaysBeginsArgument(word[i])) continue;
      if (IsQuietSwitch(word.substr(i))) {  // MYLIST-Q: the switch, no cut
        nameEnd = i;
        break;
      }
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
  text += "\r\nSee ";
  text += kManualName;
  text += " for the configuration file and the messages.\r\n";
  return text;
}

std::string JoinArguments(int argc, const char* const* argv) {
  std::string tail;
  for (int i = 1; i < argc && argv[i] != nullptr; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  return tail;
}

std::string TakeCommandTail(std::string_view raw) {
  const size_t first = raw.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::string();
  std::string_view text = raw.substr(first);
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

  settings.configFileName = configFileName;
  settings.quiet = quiet;
  return std::nullopt;
}

}  // namespace korviden
