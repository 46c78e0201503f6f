// Runs a piece of a test in a child process whose controlling terminal is a
// new pseudo-terminal, as the program's own terminal would be: the child is
// a session leader in the terminal's foreground. The parent reads whatever
// the child writes to the terminal and looks at the terminal's modes before
// and after, while the child runs and after it has ended.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace korviden::test_support {

struct PtyRun {
  int status = -1;           ///< the child's wait status
  std::string output;        ///< every byte it wrote to the terminal
  struct termios before {};  ///< the modes it was started with
  struct termios after {};   ///< the modes it left behind
};

/// The fields of termios that a program changes and must give back.
inline bool SameModes(const struct termios& a, const struct termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_lflag == b.c_lflag &&
         a.c_cc[VMIN] == b.c_cc[VMIN] && a.c_cc[VTIME] == b.c_cc[VTIME];
}

/// Runs `body` in the child; what it returns is the child's exit status.
/// The child's standard streams stay as they were; the terminal is its
/// /dev/tty.
inline PtyRun RunInPseudoTerminal(const std::function<int()>& body) {
  PtyRun run;
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return run;
  const std::string slavePath = ptsname(master);
  // Held by the parent so that the modes can be read after the child ended.
  const int slave = open(slavePath.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ioctl(slave, TIOCSWINSZ, &size);
  tcgetattr(slave, &run.before);
  const pid_t pid = fork();
  if (pid == 0) {
    setsid();
    const int terminal = open(slavePath.c_str(), O_RDWR);  // becomes the controlling one
    if (terminal < 0) _exit(120);
    close(terminal);
    _exit(body());
  }
  bool ended = false;
  for (;;) {
    pollfd ready{master, POLLIN, 0};
    const int n = poll(&ready, 1, ended ? 0 : 20);
    if (n > 0 && (ready.revents & POLLIN) != 0) {
      char buffer[4096];
      const ssize_t got = read(master, buffer, sizeof buffer);
      if (got > 0) {
        run.output.append(buffer, static_cast<size_t>(got));
        continue;
      }
    }
    if (ended) break;
    ended = waitpid(pid, &run.status, WNOHANG) == pid;
  }
  tcgetattr(slave, &run.after);
  close(slave);
  close(master);
  return run;
}

}  // namespace korviden::test_support
