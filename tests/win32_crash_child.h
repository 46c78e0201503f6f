// A crash on purpose in a child process: the running test binary started
// again with KORVIDEN_CRASH naming how it is to crash ("fault", "abort");
// win32_platform_test.cpp makes it crash so before any test runs, with its
// screen shown and the console's input taken. The child shares the
// parent's console, so the parent can look at the console afterwards.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace korviden {
namespace test_support {

/// Runs the child and waits for it: its exit status, or nothing when it
/// could not be started or did not end within a minute.
inline std::optional<DWORD> RunCrashingChild(const wchar_t* how) {
  wchar_t self[MAX_PATH];
  if (GetModuleFileNameW(nullptr, self, MAX_PATH) == 0) return std::nullopt;
  std::wstring commandLine = std::wstring(L"\"") + self + L"\" --gtest_list_tests";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION child{};
  SetEnvironmentVariableW(L"KORVIDEN_CRASH", how);
  const BOOL started = CreateProcessW(self, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                                      nullptr, &startup, &child);
  SetEnvironmentVariableW(L"KORVIDEN_CRASH", nullptr);
  if (!started) return std::nullopt;
  std::optional<DWORD> status;
  DWORD code = 0;
  if (WaitForSingleObject(child.hProcess, 60000) == WAIT_OBJECT_0 &&
      GetExitCodeProcess(child.hProcess, &code)) {
    status = code;
  }
  CloseHandle(child.hThread);
  CloseHandle(child.hProcess);
  return status;
}

}  // namespace test_support
}  // namespace korviden
