// Signals and crashes on POSIX. A handler can reach nothing but
// process-wide state, so what the handlers share lives here, and so does
// the ending for want of memory (memory.h); the Windows platform's crash,
// memory and control-event handlers live in win32/win32_signals.h for the
// same reason.
//
// SIGINT, SIGTERM, SIGHUP, SIGQUIT and every other signal whose default
// action ends the process (SIGALRM, SIGUSR1, SIGUSR2, SIGXCPU, SIGVTALRM,
// SIGPROF, the real-time ones, ...) only note their number, for the run to
// act on at its next step (PendingSignal); SIGPIPE and SIGXFSZ stay ignored
// (posix_platform.h). SIGWINCH and SIGCONT only raise a
// flag for the terminal. SIGTSTP (Ctrl-Z) may come while the run is busy, so
// its handler gives the terminal back itself, with what the terminal shared
// beforehand (ShareSuspendRestore): it writes the restore bytes, puts the
// terminal modes back, and stops the process; once continued it raises the
// continue flag, upon which the terminal takes its modes again and repaints.
// The fatal signals SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS and
// SIGTRAP give the terminal back the same way, remove the temporary file in
// the making (ShareTemporaryFile), and then take their default action, so
// the process still dies by them, with a core dump where the system makes
// one; they run on an alternate stack, so that a stack overflow is covered
// too.
// Everything a handler does is async-signal-safe.
#pragma once

#include <termios.h>

#include <cstddef>
#include <string_view>

namespace korviden {

/// Installs the handlers. A signal that was ignored when the program started
/// (as under nohup) stays ignored.
void InstallSignalHandlers();

/// 0, or the number of the first ending signal that has arrived.
int PendingSignal();

/// Ends the process by `signal`: its default action restored, the signal
/// unblocked and raised again.
[[noreturn]] void DieBySignal(int signal);

/// What the stop handler needs to give the terminal back.
struct SuspendRestore {
  int fd = -1;                ///< the terminal, or -1: nothing to give back
  bool restoreModes = false;  ///< whether `modes` are to be set again
  struct termios modes {};    ///< the modes the program found
  std::string_view bytes;     ///< written first; at most kSuspendRestoreBytes
};
inline constexpr size_t kSuspendRestoreBytes = 64;

/// Hands the stop and fatal-signal handlers what they need (copied; longer
/// bytes are cut). A handler never sees it half written.
void ShareSuspendRestore(const SuspendRestore& restore);

/// Gives the terminal back with what was shared, by async-signal-safe calls
/// only and without allocating: for endings that cannot go the ordered way.
/// Does nothing while the program is not in the terminal's foreground.
void GiveTerminalBack();

/// The temporary file (Platform::CreateTemporary) that a fatal signal or an
/// ending for want of memory removes: a path, or empty for none. Copied;
/// a handler never sees it half written. A path too long to keep is left
/// to the next run, which removes such files itself.
void ShareTemporaryFile(std::string_view path);

/// Removes the file shared so, by async-signal-safe calls only.
void RemoveSharedTemporaryFile();

/// True once after each continue. `*terminalGivenBack` tells whether the stop
/// handler wrote the restore bytes and set the modes back before stopping.
bool TakeContinued(bool* terminalGivenBack);

/// True once after each change of the terminal's size.
bool TakeResized();

/// The ending when memory is gone and not even the cushion is left
/// (memory.h): the terminal given back as above, the line on standard
/// error, status 1.
[[noreturn]] void EndForWantOfMemory();

}  // namespace korviden
