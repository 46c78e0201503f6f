// korviden: writes one framed header file per file area of a BBS, from the
// BBS's own data files and the file-list generator's configuration file.
#include <vector>

#include "run/command_line.h"
#include "run/run_sequence.h"

#ifdef _WIN32
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_text.h"

// Each argument in code page 437 for the DOS command tail, and in UTF-8 for
// a path, so that a path keeps every character the system gave.
int main() {
  korviden::Win32Platform platform;
  return korviden::RunProgram(platform, [] {
    std::vector<korviden::CommandWord> words;
    for (const std::wstring& argument : korviden::ArgumentsFromSystem()) {
      words.push_back({korviden::Cp437FromWide(argument), korviden::Utf8FromWide(argument)});
    }
    return words;
  });
}
#else
#include "platform/posix/posix_platform.h"

int main(int argc, char** argv) {
  korviden::PosixPlatform platform;
  return korviden::RunProgram(platform, [argc, argv] {
    std::vector<korviden::CommandWord> words;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) words.push_back({argv[i], argv[i]});
    return words;
  });
}
#endif
