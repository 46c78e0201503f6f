// Text between the program and Windows: the system speaks UTF-16, the
// program code page 437 (names, arguments, environment values, keys), and
// host paths that come from the system or the environment are kept as
// UTF-8 inside the platform, so that none of their characters is lost.
#pragma once

#include <cstddef>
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

/// Lines end in LF inside the program, in CR LF in every text of Windows:
/// `write` gets `bytes` piece by piece with each lone LF written as CR LF
/// (one already after a CR is left as it is), nothing allocated, so that
/// the out-of-memory line can go this way too. The first piece that
/// `write` does not take (returns false for) ends the writing.
template <typename Write>
void WriteWithCrLf(std::string_view bytes, Write write) {
  size_t start = 0;
  for (size_t end = bytes.find('\n'); end != std::string_view::npos;
       end = bytes.find('\n', start)) {
    const bool ended = end > start && bytes[end - 1] == '\r';
    if (!write(bytes.substr(start, end - start - (ended ? 1 : 0))) || !write("\r\n")) return;
    start = end + 1;
  }
  if (start < bytes.size()) write(bytes.substr(start));
}

/// The value of an environment variable, or nothing when it is not set.
std::optional<std::wstring> WideEnvironment(const std::wstring& name);

/// The program's arguments after its name, as the C runtime splits the
/// command line (GetCommandLineW).
std::vector<std::wstring> ArgumentsFromSystem();

/// The program's arguments as the C runtime splits the command line
/// (GetCommandLineW), joined by single blanks, in code page 437.
std::string CommandTailFromSystem();

}  // namespace korviden
