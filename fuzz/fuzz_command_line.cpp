// The command line over arbitrary bytes: the tail as taken from the raw
// text, the splitter at every maximum, and the configuration name and quiet
// switch found in the tail, each against a plain restatement of its rules.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_support.h"
#include "run/command_line.h"

namespace {

using korviden::ErrorCode;

// Only spaces are skipped in front, so a leading tab stays. A CR or NUL ends the text, and only a
// to z change case: "  cfg /q\rxx" gives "CFG /Q".
std::string ExpectedTail(std::string_view raw) {
  size_t i = 0;
  while (i < raw.size() && raw[i] == ' ') ++i;
  std::string tail;
  for (; i < raw.size() && raw[i] != '\r' && raw[i] != '\0'; ++i) {
    const char c = raw[i];
    tail += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  }
  return tail;
}

// A blank or tab closes the current argument. A switch character opens a new one even inside a
// word, so "A/Q-B" splits into "A", "/Q" and "-B".
std::vector<std::string> ExpectedArguments(std::string_view text, int maximum) {
  std::vector<std::string> arguments;
  bool open = false;
  for (const char c : text) {
    if (c == ' ' || c == '\t') {
      open = false;
      continue;
    }
    if (!open || c == '/' || c == '-' || c == '+') {
      // A full list ends the split and drops the rest of the text. A negative maximum needs its
      // own test, since no size equals it.
      if (static_cast<int>(arguments.size()) == maximum || maximum < 0) break;
      arguments.emplace_back();
      open = true;
    }
    arguments.back() += c;
  }
  return arguments;
}

void CheckSplit(std::string_view text, int maximum) {
  const std::vector<std::string> arguments = korviden::SplitArguments(text, maximum);
  FUZZ_CHECK(static_cast<int>(arguments.size()) <= (maximum < 0 ? 0 : maximum));
  for (const std::string& argument : arguments) {
    FUZZ_CHECK(!argument.empty());
    FUZZ_CHECK(argument.find_first_of(" \t") == std::string::npos);
    FUZZ_CHECK(argument.find_first_of("/-+", 1) == std::string::npos);
  }
  FUZZ_CHECK(arguments == ExpectedArguments(text, maximum));
}

bool IsQuietSwitch(const std::string& argument) {
  return argument.starts_with("/Q") || argument.starts_with("-Q");
}

// The settings start with marks in them, so that a fault can be shown to leave both fields as they
// were.
void CheckParse(std::string_view tail, bool quietBefore) {
  korviden::RunSettings settings;
  settings.configFileName = "UNCHANGED";
  settings.quiet = quietBefore;
  const std::optional<ErrorCode> fault = korviden::ParseCommandLine(tail, settings);

  // Split at 3, one above the two allowed, so that a third argument shows as an error instead of
  // being dropped.
  const std::vector<std::string> arguments = ExpectedArguments(tail, 3);
  std::optional<ErrorCode> expected;
  bool quiet = false;
  std::string name;
  if (arguments.size() > 2) {
    expected = ErrorCode::kTooManyArguments;
  } else {
    for (const std::string& argument : arguments) {
      if (!IsQuietSwitch(argument)) {
        // Of two names the last one stands: "A B" gives "B".
        name = argument;
      } else if (quiet) {
        // "/Q /Q" ends here, so the missing name is not what gets reported.
        expected = ErrorCode::kTooManyQuietSwitches;
        break;
      } else {
        quiet = true;
      }
    }
    if (!expected && name.empty()) {
      expected = ErrorCode::kNoConfigFileName;
    }
  }

  FUZZ_CHECK(fault == expected);
  if (!fault) {
    FUZZ_CHECK(settings.configFileName == name);
    // Without a switch, quiet must end false even if it was true before.
    FUZZ_CHECK(settings.quiet == quiet);
  } else {
    FUZZ_CHECK(settings.configFileName == "UNCHANGED");
    FUZZ_CHECK(settings.quiet == quietBefore);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const std::string tail = korviden::TakeCommandTail(raw);
  FUZZ_CHECK(tail == ExpectedTail(raw));
  FUZZ_CHECK(korviden::IsUsageRequest(tail) == (tail == "" || tail == "?" || tail == "/?"));

  // The raw text can also bring lower case, CR and NUL, which the tail cannot hold.
  for (int maximum = -1; maximum <= 4; ++maximum) {
    CheckSplit(raw, maximum);
    CheckSplit(tail, maximum);
  }
  if (!korviden::IsUsageRequest(tail)) CheckParse(tail, size % 2 == 1);
  return 0;
}
