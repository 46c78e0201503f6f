// korviden: writes one framed header file per file area of a BBS, from the
// BBS's own data files and the file-list generator's configuration file.
#include <vector>

#include "run/command_line.h"
#include "run/run_sequence.h"

#ifdef _WIN32
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_text.h"

// Each argument in code page 437 for the DOS command tail, and in UTF-8 for
// a path, so that a path keeps every character the system gave. The words
// are taken inside the run, so that memory running out then ends it in
// order.
int main() {
  korviden::Win32Host host;
  korviden::Platform platform(host);
  return korviden::RunProgram(platform, [] {
    std::vector<korviden::CommandWord> words;
    for (const std::wstring& argument : korviden::ArgumentsFromSystem()) {
      words.push_back({korviden::Cp437FromWide(argument), korviden::Utf8FromWide(argument)});
    }
    return words;
  });
}
#else
#include "platform/posix/posix_host.h"

int main(int argc, char** argv) {
  korviden::PosixHost host;
  korviden::Platform platform(host);
  return korviden::RunProgram(platform, [argc, argv] {
    std::vector<korviden::CommandWord> words;
    for (int i = 1; i < argc && argv[i] != nullptr; ++i) words.push_back({argv[i], argv[i]});
    return words;
  });
}
#endif
