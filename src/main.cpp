// korviden: writes one framed header file per file area of a BBS, from the
// BBS's own data files and the file-list generator's configuration file.
#include "run/run_sequence.h"

#ifdef _WIN32
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_text.h"

int main() {
  korviden::Win32Host host;
  korviden::Platform platform(host);
  return korviden::RunProgram(platform, korviden::CommandTailFromSystem());
}
#else
#include "platform/posix/posix_host.h"
#include "run/command_line.h"

int main(int argc, char** argv) {
  korviden::PosixHost host;
  korviden::Platform platform(host);
  return korviden::RunProgram(platform, korviden::JoinArguments(argc, argv));
}
#endif
