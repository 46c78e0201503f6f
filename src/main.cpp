// korviden: writes one framed header file per file area of a BBS, from the
// BBS's own data files and the file-list generator's configuration file.
#include "platform/posix_platform.h"
#include "run/command_line.h"
#include "run/run_sequence.h"

int main(int argc, char** argv) {
  korviden::PosixPlatform platform;
  return korviden::RunProgram(platform, korviden::JoinArguments(argc, argv));
}
