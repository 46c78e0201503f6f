// The command line: the DOS command tail as the program takes it (leading
// blanks skipped, cut at CR or NUL, upper-cased), split into arguments, and
// the configuration file name and quiet switch found in them; the usage text
// that describes it; the two questions a Linux user asks first, --help and
// --version, answered before the DOS command line is examined; and the
// program's own long options, the leading words of "--" and a lower-case
// letter, which ask for the outputs beside the headers.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/run_settings.h"
#include "run/error_code.h"

namespace korviden {

/// The usage text, five lines without line ends. The list ends with "#" in
/// the program's data; that line is not written.
inline constexpr std::array<std::string_view, 5> kUsageLines = {
    "",
    "Usage: KORVIDEN <configfile> [-q]",
    "",
    "<configfile> PELLMORE's Configuration File",
    "-q           Keep [Q]uiet, don't do any screenwriting.",
};

/// A question answered at once, with nothing else read or written.
enum class InformationRequest { kHelp, kVersion };

/// The request when the whole command line, as the system passed it (the
/// arguments joined by blanks, before anything is skipped or upper-cased),
/// is exactly "--help" or "--version"; nothing for every other command line.
std::optional<InformationRequest> FindInformationRequest(std::string_view rawTail);

/// The answer for standard output, lines ending in CR LF as every other
/// text of the program's: the usage text and a pointer to the manual page,
/// or the title and this build's version.
std::string InformationText(InformationRequest request);

/// One word of the command line as the system passed it: in code page 437
/// for the DOS command tail, and in the system's own bytes for a path (the
/// same bytes on POSIX, UTF-8 on Windows).
struct CommandWord {
  std::string dos;
  std::string system;
};

/// The words of a command tail split at single blanks, each the same for
/// the DOS tail and the system; joined by blanks they give the tail back.
std::vector<CommandWord> WordsOfTail(std::string_view rawTail);

/// The outputs beside the headers that the long options ask for: system
/// paths, empty when not asked for.
struct OutputRequest {
  std::string jsonPath;  ///< --json=FILE
  std::string htmlPath;  ///< --html=FILE
  bool any() const { return !jsonPath.empty() || !htmlPath.empty(); }
};

/// The long options at the head of the command line, and the DOS command
/// tail after them (its words joined by blanks, as the system passed them).
struct LongOptions {
  OutputRequest outputs;
  std::string rawTail;
};

/// True for a word that is one of our long options: "--" and a lower-case letter.
bool IsLongOption(std::string_view word);

/// Takes the long options from the head of `words`; the first other word
/// starts the DOS command tail. --help and --version alone are answered
/// before (FindInformationRequest). On a fault (an unknown option, one
/// without its value, one given twice, --help or --version beside other
/// words)
/// returns the message for standard error, "korviden: ...", with its line
/// end, and `options` is left as it was.
std::optional<std::string> TakeLongOptions(const std::vector<CommandWord>& words,
                                           LongOptions* options);

/// The tail as every test and the error echo see it.
std::string TakeCommandTail(std::string_view raw);

/// True for "", "?" and "/?" exactly.
bool IsUsageRequest(std::string_view tail);

/// Splits at blanks and tabs; "/", "-" and "+" always begin a new argument.
/// Stops when a further argument would start beyond `maximum`.
std::vector<std::string> SplitArguments(std::string_view text, int maximum);

/// A name that the splitting cut into pieces: a word of the tail (between
/// blanks and tabs) inside which "/", "-" or "+" began an argument that is
/// not the quiet switch. `name` is the word without a quiet switch written
/// straight after it; `cutAt` the first character that cut it.
struct CutName {
  std::string name;
  char cutAt = 0;
};

/// The first name of `tail` that was cut so, if any.
std::optional<CutName> FindCutName(std::string_view tail);

/// A name that blanks cut into pieces, as a name holding a blank is cut
/// even when the user quoted it ("C:\MY BBS\PELLMORE.CFG"): the text of
/// `tail` from its first to its last word that does not begin with "/",
/// "-" or "+", when there are two or more such words and they hold
/// a backslash, ":" or "." as a file's name does.
std::optional<std::string> FindBlankCutName(std::string_view tail);

/// Sets `configFileName` and `quiet` of `settings` from the tail as
/// TakeCommandTail gives it (not a usage request), or gives the error code
/// of the first fault in the order of precedence and leaves `settings`
/// unchanged.
std::optional<ErrorCode> ParseCommandLine(std::string_view tail, RunSettings& settings);

}  // namespace korviden
