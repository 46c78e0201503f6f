// Text between the program and Windows: the system speaks UTF-16, the
// program code page 437 (names, arguments, environment values, keys), and
// host paths that come from the system or the environment are kept as
// UTF-8 inside the platform, so that none of their characters is lost.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korviden {

std::wstring WideFromUtf8(std::string_view text);
std::string Utf8FromWide(std::wstring_view text);

/// Code page 437 text as UTF-16, control codes kept.
std::wstring WideFromCp437(std::string_view text);

/// UTF-16 as code page 437 text; a character the code page lacks becomes "?".
std::string Cp437FromWide(std::wstring_view text);

/// The value of an environment variable, or nothing when it is not set.
std::optional<std::wstring> WideEnvironment(const std::wstring& name);

/// The program's arguments after its name, as the C runtime splits the
/// command line (GetCommandLineW).
std::vector<std::wstring> ArgumentsFromSystem();

/// The program's arguments as the C runtime splits the command line
/// (GetCommandLineW), joined by single blanks, in code page 437.
std::string CommandTailFromSystem();

}  // namespace korviden
