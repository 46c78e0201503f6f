// Console control events, Windows' counterpart of the ending signals, and
// the crash handlers (what the POSIX platform's fatal-signal handlers do,
// posix/signals.h). A handler can reach nothing but process-wide state, so
// what the handlers share lives here, and so does the ending for want of
// memory (memory.h).
//
// Ctrl-C and Ctrl-Break note SIGINT; closing the console window, logging
// off and shutting down note SIGTERM: the run acts on the number at its next
// step (PendingSignal), does its cleanup and ends the process. The handler
// runs on a thread of its own; after a close, logoff or shutdown the system
// ends the process as soon as the handler returns, so the handler waits
// for the process to end by itself (the system's own time limit still
// applies). A process started with Ctrl-C ignored (as CREATE_NEW_PROCESS_GROUP
// does) keeps ignoring it.
#pragma once

#include <cstdint>
#include <string>

namespace korviden {

/// Exit status of a process that Ctrl-C ended: STATUS_CONTROL_C_EXIT.
inline constexpr uint32_t kControlCExitStatus = 0xC000013A;

/// Installs the handler (once; later calls do nothing).
void InstallControlHandler();

/// 0, or the signal number of the first control event that has arrived.
int PendingControlSignal();

/// Waits up to `ms` milliseconds, less when a control event arrives.
void WaitForControlEvent(uint32_t ms);

/// The same wait, cut short too when `handle` (a waitable handle) is
/// signalled: true then.
bool WaitForControlEventOr(void* handle, uint32_t ms);

/// Notes `signal` as the handler does (tests call it for a control event).
void NoteControlSignal(int signal);

/// For tests: forgets the noted signal.
void ForgetControlSignal();

/// Ends the process as a Ctrl-C does, whatever the signal noted: with
/// kControlCExitStatus.
[[noreturn]] void DieBySignal(int signal);

class Win32Console;

/// A crash (an access violation, a stack overflow, any exception nothing
/// handles) or abort() (a failed check, std::terminate) gives the shared
/// console back, and then ends the process as it would have: the same exit
/// status, a crash report where the system makes one. Room is kept on the
/// stack for that after a stack overflow.
void InstallCrashHandlers();

/// The console that a crash or an ending for want of memory gives back.
void ShareConsoleForCrashes(Win32Console* console);
/// The temporary file in the making that a crash or an ending for want of
/// memory removes (the system's path; empty for none). A path too long to
/// keep is left to the next run, which removes such files itself.
void ShareTemporaryFile(const std::wstring& path);
/// Forgets `console` if it is the console shared.
void ForgetConsoleForCrashes(const Win32Console* console);

/// The ending when memory is gone and not even the cushion is left
/// (memory.h): the console given back without allocating, the line on
/// standard error by one system call, status 1.
[[noreturn]] void EndForWantOfMemory();

}  // namespace korviden
