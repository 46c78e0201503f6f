#include "platform/win32/win32_host.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "platform/file_errors.h"
#include "platform/memory.h"
#include "platform/renderer.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_signals.h"
#include "platform/win32/win32_text.h"

namespace korviden {

namespace {

// Hands every byte to the file; 0 or the error of the failure. A write that
// stores nothing at all counts as a full disk.
DWORD WriteEveryByte(HANDLE handle, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1 << 30));
    DWORD stored = 0;
    if (!WriteFile(handle, bytes.data(), chunk, &stored, nullptr)) return GetLastError();
    if (stored == 0) return ERROR_DISK_FULL;
    bytes.remove_prefix(stored);
  }
  return ERROR_SUCCESS;
}

HANDLE HandleOf(SystemFile file) {
  return reinterpret_cast<HANDLE>(file);
}

}  // namespace

DosError Win32Host::ReadSome(SystemFile file, uint64_t offset, char* into, size_t length,
                             size_t* got) {
  OVERLAPPED position{};
  position.Offset = static_cast<DWORD>(offset);
  position.OffsetHigh = static_cast<DWORD>(offset >> 32);
  const DWORD chunk = static_cast<DWORD>(std::min<size_t>(length, 1 << 30));
  DWORD n = 0;
  *got = 0;
  if (!ReadFile(HandleOf(file), into, chunk, &n, &position)) {
    const DWORD error = GetLastError();
    // At or past the end: no bytes, no error.
    return error == ERROR_HANDLE_EOF ? kNoError : Win32Error(error, FileAction::kReading);
  }
  *got = n;
  return kNoError;
}

DosError Win32Host::WriteAll(SystemFile file, std::string_view bytes) {
  return Win32Error(WriteEveryByte(HandleOf(file), bytes), FileAction::kWriting);
}

DosError Win32Host::CloseFile(SystemFile file, FileAction action) {
  return CloseHandle(HandleOf(file)) ? kNoError : Win32Error(GetLastError(), action);
}

namespace {

// Standard output and error: on a failure the rest of the bytes is lost.
// The error of the failure, or ERROR_SUCCESS.
DWORD WriteStream(DWORD which, std::string_view bytes) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return ERROR_INVALID_HANDLE;
  return WriteEveryByte(handle, bytes);
}

std::string TrimmedMessage(std::wstring message) {
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return Cp437FromWide(message);
}

}  // namespace

Win32Host::Win32Host() : Win32Host(Win32Drives()) {}

Win32Host::Win32Host(DriveMap drives) : drives_(std::move(drives)) {
  // Nothing goes through the C runtime's streams, but should anything ever
  // do, CR LF must not become CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  InstallControlHandler();
  ArmMemoryExhaustion(EndForWantOfMemory);
  InstallCrashHandlers();
}

Win32Host::~Win32Host() {
  ForgetConsoleForCrashes(console_.get());
}

std::optional<std::string> Win32Host::GetEnvironment(std::string_view name) {
  std::optional<std::wstring> value = WideEnvironment(WideFromCp437(name));
  if (!value) return std::nullopt;
  return Cp437FromWide(*value);
}

std::string Win32Host::DescribeError(DosError error) {
  if (error.cause() == 0) return "";
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, static_cast<DWORD>(error.cause()), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0 || text == nullptr) return "error " + std::to_string(error.cause());
  std::string message = TrimmedMessage(std::wstring(text, length));
  LocalFree(text);
  return message;
}

// --- Time --------------------------------------------------------------------

uint64_t Win32Host::MonotonicMs() {
  return GetTickCount64();
}

// Once the console is open, a wait keeps taking in its keys (WaitForKeys).
void Win32Host::WaitAtMost(uint64_t ms) {
  if (console_) {
    console_->WaitForKeys(static_cast<uint32_t>(ms));
  } else {
    WaitForControlEvent(static_cast<uint32_t>(ms));
  }
}

// --- Console, keyboard and control events -------------------------------------

void Win32Host::OpenDevice() {
  console_ = Win32Console::Open();
  ShareConsoleForCrashes(console_.get());
}
bool Win32Host::CanPaint() {
  return console_->CanPaint();
}
bool Win32Host::KeyWaiting() {
  return console_->KeyWaiting();
}
std::optional<Key> Win32Host::TakeKey() {
  return console_->TakeKey();
}
void Win32Host::FlushKeyboard() {
  console_->FlushKeyboard();
}
void Win32Host::Present(const ScreenImage& image) {
  console_->Present(image);
}
void Win32Host::RestoreDevice() {
  console_->Restore();
}

// A reader that has gone away (a closed pipe) is no failure of ours.
DosError Win32Host::WriteStdout(std::string_view bytes) {
  const DWORD error = WriteStream(STD_OUTPUT_HANDLE, bytes);
  if (error == ERROR_SUCCESS || error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA) {
    return kNoError;
  }
  return Win32Error(error, FileAction::kWriting);
}
void Win32Host::WriteStderr(std::string_view bytes) {
  WriteStream(STD_ERROR_HANDLE, bytes);
}

bool Win32Host::IsMonochromeDisplay() {
  return AsksForNoColour(GetEnvironment("NO_COLOR").value_or(""));
}

int Win32Host::PendingSignal() {
  return PendingControlSignal();
}

void Win32Host::ShareTemporaryFile(const std::string& path) {
  korviden::ShareTemporaryFile(path.empty() ? std::wstring() : SystemPathOf(path));
}

void Win32Host::DieBySignal(int signal) {
  korviden::DieBySignal(signal);
}

}  // namespace korviden
