#include "platform/win32/win32_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <mutex>

namespace korviden {

namespace {

std::atomic<int> pendingSignal{0};
HANDLE arrived = nullptr;  // manual-reset: set once a control event has arrived
std::once_flag installed;

BOOL WINAPI OnControlEvent(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      NoteControlSignal(SIGINT);
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
      NoteControlSignal(SIGTERM);
      // Returning would end the process at once, before the run's cleanup.
      Sleep(INFINITE);
      return TRUE;
    default:
      return FALSE;
  }
}

}  // namespace

void InstallControlHandler() {
  std::call_once(installed, [] {
    arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
  });
}

int PendingControlSignal() {
  return pendingSignal.load();
}

void NoteControlSignal(int signal) {
  int none = 0;
  pendingSignal.compare_exchange_strong(none, signal);
  if (arrived != nullptr) SetEvent(arrived);
}

void ForgetControlSignal() {
  pendingSignal = 0;
  if (arrived != nullptr) ResetEvent(arrived);
}

void WaitForControlEvent(uint32_t ms) {
  if (arrived != nullptr) {
    WaitForSingleObject(arrived, ms);
  } else {
    Sleep(ms);
  }
}

bool WaitForControlEventOr(void* handle, uint32_t ms) {
  if (arrived == nullptr) return WaitForSingleObject(handle, ms) == WAIT_OBJECT_0;
  const HANDLE handles[2] = {arrived, handle};
  return WaitForMultipleObjects(2, handles, FALSE, ms) == WAIT_OBJECT_0 + 1;
}

void EndByControlEvent() {
  ExitProcess(kControlCExitStatus);
}

}  // namespace korviden
