// Console control events, Windows' counterpart of the ending signals.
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

/// Ends the process with kControlCExitStatus.
[[noreturn]] void EndByControlEvent();

}  // namespace korviden
