#include "platform/win32/win32_platform.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdio>

#include "platform/memory.h"
#include "platform/win32/win32_console.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_signals.h"
#include "platform/win32/win32_text.h"

namespace korviden {

namespace {

// Every other program may go on reading, writing and deleting the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Hands every byte to the file; 0 or the error of the failure. A write that
// stores nothing at all counts as a full disk.
DWORD WriteAll(HANDLE handle, std::string_view bytes) {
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

DosError ReadSome(SystemFile file, uint64_t offset, char* into, size_t length, size_t* got) {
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

DosError WriteAllToFile(SystemFile file, std::string_view bytes) {
  return Win32Error(WriteAll(HandleOf(file), bytes), FileAction::kWriting);
}

DosError CloseFile(SystemFile file, FileAction action) {
  return CloseHandle(HandleOf(file)) ? kNoError : Win32Error(GetLastError(), action);
}

constexpr FileCalls kFileCalls{ReadSome, WriteAllToFile, CloseFile};

// Standard output and error: a reader that has gone away (a closed pipe)
// loses the rest of the bytes.
void WriteStream(DWORD which, std::string_view bytes) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  WriteAll(handle, bytes);
}

// Only a disk file is read: the type of what was opened, and no directory.
DosError RefuseAllButDiskFiles(HANDLE handle) {
  BY_HANDLE_FILE_INFORMATION information;
  if (GetFileType(handle) != FILE_TYPE_DISK) return kAccessDenied;
  if (!GetFileInformationByHandle(handle, &information)) {
    return Win32Error(GetLastError(), FileAction::kOpeningToRead);
  }
  if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
    return Win32Error(ERROR_ACCESS_DENIED, FileAction::kOpeningToRead);
  }
  return kNoError;
}

std::string TrimmedMessage(std::wstring message) {
  while (!message.empty() && (message.back() == L'\n' || message.back() == L'\r' ||
                              message.back() == L' ' || message.back() == L'.')) {
    message.pop_back();
  }
  return Cp437FromWide(message);
}

// The platform's console once opened, which a crash or an ending for want
// of memory gives back.
Win32Console* liveConsole = nullptr;

// Room kept on the stack for the crash filter after a stack overflow.
constexpr ULONG kCrashStackBytes = 64 * 1024;

// A crash (an access violation, a stack overflow, any exception nothing
// handles) gives the console back, and the exception then ends the process
// as it would have: the same exit status, a crash report where the system
// makes one.
LONG WINAPI GiveConsoleBackOnCrash(EXCEPTION_POINTERS*) {
  if (liveConsole != nullptr) liveConsole->GiveBackAfterCrash();
  return EXCEPTION_CONTINUE_SEARCH;
}

// abort() (a failed check, std::terminate) raises SIGABRT; its default
// action then ends the process with status 3.
void GiveConsoleBackOnAbort(int signal) {
  if (liveConsole != nullptr) liveConsole->GiveBackAfterCrash();
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

// The console's restore allocates nothing; the message goes out by one
// system call.
[[noreturn]] void EndForWantOfMemory() {
  if (liveConsole != nullptr) liveConsole->GiveBackAfterCrash();
  DWORD written = 0;
  WriteFile(GetStdHandle(STD_ERROR_HANDLE), kOutOfMemoryLine.data(),
            static_cast<DWORD>(kOutOfMemoryLine.size()), &written, nullptr);
  ExitProcess(1);
}

}  // namespace

Win32Platform::Win32Platform() : Win32Platform(Win32Drives()) {}

Win32Platform::Win32Platform(DriveMap drives) : names_(std::move(drives)), files_(kFileCalls) {
  // Nothing goes through the C runtime's streams, but should anything ever
  // do, CR LF must not become CR CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  InstallControlHandler();
  ArmMemoryExhaustion(EndForWantOfMemory);
  ULONG stackBytes = kCrashStackBytes;
  SetThreadStackGuarantee(&stackBytes);
  SetUnhandledExceptionFilter(GiveConsoleBackOnCrash);
  std::signal(SIGABRT, GiveConsoleBackOnAbort);
}

Win32Platform::~Win32Platform() {
  if (liveConsole != nullptr && liveConsole == OpenedDevice()) liveConsole = nullptr;
  CloseAllFiles();
}

std::optional<std::string> Win32Platform::GetEnvironment(std::string_view name) {
  std::optional<std::wstring> value = WideEnvironment(WideFromCp437(name));
  if (!value) return std::nullopt;
  return Cp437FromWide(*value);
}

int64_t Win32Platform::FreeMemory() {
  return FreeMemoryFrom(MeasureMemory());
}

// --- Files -------------------------------------------------------------------

namespace {

HANDLE OpenExisting(const std::wstring& path) {
  return CreateFileW(path.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

std::string_view LastComponent(std::string_view name) {
  const size_t separator = name.find_last_of("\\/:");
  return separator == std::string_view::npos ? name : name.substr(separator + 1);
}

}  // namespace

DosError Win32Platform::OpenRead(std::string_view name, FileId* file) {
  std::wstring path;
  if (DosError error = names_.Resolve(name, &path)) return AsOpenToReadError(error);
  HANDLE handle = OpenExisting(path);
  // "MYLIST." is the file MYLIST to DOS, unless a file of the exact name is there.
  if (handle == INVALID_HANDLE_VALUE && GetLastError() == ERROR_FILE_NOT_FOUND &&
      WithoutEmptyExtension(LastComponent(name))) {
    path.pop_back();
    handle = OpenExisting(path);
  }
  if (handle == INVALID_HANDLE_VALUE) {
    return Win32Error(GetLastError(), FileAction::kOpeningToRead);
  }
  if (DosError error = RefuseAllButDiskFiles(handle)) {
    CloseHandle(handle);
    return error;
  }
  *file = files_.Add(reinterpret_cast<SystemFile>(handle), false);
  return kNoError;
}

DosError Win32Platform::ReadAt(FileId file, uint64_t offset, void* buffer, size_t length,
                               size_t* got) {
  return files_.ReadAt(file, offset, buffer, length, got);
}

// One file per name, whatever the case: the old "12.hdr" is deleted (a link
// under the name goes, not what it points to), then "12.HDR" is made as a
// new file. Anything still under the name (a directory, a file that could
// not be deleted, another program's file made in between) makes the
// creation fail, so nothing is ever written into a file that was there.
DosError Win32Platform::CreateReplacing(std::string_view name, FileId* file) {
  std::wstring path;
  if (DosError error = names_.Resolve(name, &path)) return error;
  DWORD deleteError = ERROR_SUCCESS;
  if (!DeleteFileW(path.c_str())) deleteError = GetLastError();
  HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    const bool stillThere = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    if (stillThere && deleteError != ERROR_FILE_NOT_FOUND && deleteError != ERROR_SUCCESS) {
      error = deleteError;  // why the old file stayed says more
    }
    return Win32Error(error, FileAction::kWriting);
  }
  *file = files_.Add(reinterpret_cast<SystemFile>(handle), true);
  return kNoError;
}

DosError Win32Platform::Write(FileId file, std::string_view bytes) {
  return files_.Write(file, bytes);
}

DosError Win32Platform::Close(FileId file) {
  return files_.Close(file);
}

void Win32Platform::CloseAllFiles() {
  files_.CloseAll();
}

// A directory of the name is no file: it stays, and the deletion is refused.
DosError Win32Platform::Delete(std::string_view name) {
  std::wstring path;
  if (DosError error = names_.Resolve(name, &path)) return error;
  if (DeleteFileW(path.c_str())) return kNoError;
  return Win32Error(GetLastError(), FileAction::kWriting);
}

NameLocation Win32Platform::Locate(std::string_view name) {
  return names_.Locate(name);
}

std::string Win32Platform::DescribeError(DosError error) {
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

uint64_t Win32Platform::MonotonicMs() {
  return GetTickCount64();
}

// Once the console is open, a wait keeps taking in its keys (WaitForKeys).
void Win32Platform::WaitAtMost(uint64_t ms) {
  if (OpenedDevice() != nullptr) {
    static_cast<Win32Console*>(OpenedDevice())->WaitForKeys(static_cast<uint32_t>(ms));
  } else {
    WaitForControlEvent(static_cast<uint32_t>(ms));
  }
}

// --- Console, keyboard and control events -------------------------------------

std::unique_ptr<TextDevice> Win32Platform::OpenTextDevice() {
  std::unique_ptr<Win32Console> console = Win32Console::Open();
  liveConsole = console.get();
  return console;
}

void Win32Platform::WriteStdout(std::string_view bytes) {
  WriteStream(STD_OUTPUT_HANDLE, bytes);
}
void Win32Platform::WriteStderr(std::string_view bytes) {
  WriteStream(STD_ERROR_HANDLE, bytes);
}

bool Win32Platform::IsMonochromeDisplay() {
  const std::optional<std::wstring> noColor = WideEnvironment(L"NO_COLOR");
  return noColor && !noColor->empty();
}

int Win32Platform::PendingSignal() {
  return PendingControlSignal();
}

void Win32Platform::DieBySignal(int) {
  CloseAllFiles();
  RestoreTerminal();
  EndByControlEvent();
}

}  // namespace korviden
