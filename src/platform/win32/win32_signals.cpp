#include "platform/win32/win32_signals.h"

#include <windows.h>

#include <atomic>
#include <csignal>
#include <mutex>
#include <string>

#include "platform/crash_path.h"
#include "platform/memory.h"
#include "platform/win32/win32_console.h"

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
    // Created before the handler is registered, so that no control event can arrive ahead of it.
    arrived = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(OnControlEvent, TRUE);
  });
}

int PendingControlSignal() {
  return pendingSignal.load();
}

void NoteControlSignal(int signal) {
  int none = 0;
  // Stores only over 0, so SIGINT followed by SIGTERM leaves SIGINT; done before SetEvent, so a
  // woken waiter finds the number.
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

void DieBySignal(int) {
  ExitProcess(kControlCExitStatus);
}

namespace {

Win32Console* liveConsole = nullptr;

// The temporary file in the making (the system's path).
CrashPath<wchar_t, 32768> temporaryFile;

// The file may still be open: opened sharing deletion, it goes once the
// process has ended.
void RemoveSharedTemporaryFile() {
  const wchar_t* path = temporaryFile.Current();
  if (path[0] != L'\0') DeleteFileW(path);
}

// Room kept on the stack for the crash filter after a stack overflow.
constexpr ULONG kCrashStackBytes = 64 * 1024;

LONG WINAPI GiveConsoleBackOnCrash(EXCEPTION_POINTERS*) {
  if (liveConsole != nullptr) liveConsole->GiveBackAfterCrash();
  RemoveSharedTemporaryFile();
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort() raises SIGABRT; its default action then ends the process with
// status 3.
void GiveConsoleBackOnAbort(int signal) {
  if (liveConsole != nullptr) liveConsole->GiveBackAfterCrash();
  RemoveSharedTemporaryFile();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

}  // namespace

void InstallCrashHandlers() {
  ULONG stackBytes = kCrashStackBytes;
  SetThreadStackGuarantee(&stackBytes);
  SetUnhandledExceptionFilter(GiveConsoleBackOnCrash);
  std::signal(SIGABRT, GiveConsoleBackOnAbort);
}

void ShareConsoleForCrashes(Win32Console* console) {
  liveConsole = console;
}

void ShareTemporaryFile(const std::wstring& path) {
  temporaryFile.Publish(path);
}

void ForgetConsoleForCrashes(const Win32Console* console) {
  if (liveConsole != nullptr && liveConsole == console) {
    liveConsole = nullptr;
  }
}

// The console's restore allocates nothing.
void EndForWantOfMemory() {
  if (liveConsole != nullptr) liveConsole->GiveBackAfterCrash();
  RemoveSharedTemporaryFile();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kOutOfMemoryLine.data(),
            static_cast<DWORD>(kOutOfMemoryLine.size()), &written, nullptr);
  ExitProcess(1);
}

}  // namespace korviden
