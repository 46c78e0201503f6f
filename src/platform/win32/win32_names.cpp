// The names and files of the Windows binding (win32_host.h).
#include <windows.h>

#include <utility>

#include "platform/file_errors.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_text.h"

namespace korviden {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

// Every other program may go on reading, writing and deleting the file.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The full path of a directory given the usual way (a drive's directory,
// the current one, "\" for the root of the current drive), "." and ".."
// applied by the system; empty when it cannot tell.
std::wstring FullPath(const std::wstring& path) {
  DWORD size = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return std::wstring();
  std::wstring full(size, L'\0');
  size = GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
  full.resize(size);
  return full;
}

std::wstring CurrentDirectory() {
  DWORD size = GetCurrentDirectoryW(0, nullptr);
  std::wstring directory(size, L'\0');
  size = GetCurrentDirectoryW(size, directory.data());
  directory.resize(size);
  return directory;
}

std::wstring ExtendedForm(const std::wstring& full) {
  if (full.starts_with(kExtendedPrefix) || full.starts_with(kDevicePrefix)) return full;
  if (full.starts_with(L"\\\\")) return std::wstring(kExtendedUncPrefix) + full.substr(2);
  return std::wstring(kExtendedPrefix) + full;
}

// The path a call takes.
std::wstring SystemPath(const std::string& path) {
  return ExtendedForm(WideFromUtf8(path));
}

SpellingOutcome Absent(DWORD error) {
  return SpellingOutcome::Missing(static_cast<int>(error));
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

// True when the file system keeps the file under exactly the last component
// of `path` (its own lookup finds a name in any case); a path it cannot
// tell in MAX_PATH characters counts as another spelling.
bool KeptUnderName(HANDLE handle, std::wstring_view path) {
  wchar_t kept[MAX_PATH + 1];
  const DWORD length = GetFinalPathNameByHandleW(handle, kept, MAX_PATH + 1, FILE_NAME_NORMALIZED);
  if (length == 0 || length > MAX_PATH) return false;
  const size_t slash = path.find_last_of(L"\\/");
  const std::wstring_view name = path.substr(slash == std::wstring_view::npos ? 0 : slash + 1);
  const std::wstring_view keptPath(kept, length);
  return keptPath.size() > name.size() && keptPath.ends_with(name) &&
         (keptPath[keptPath.size() - name.size() - 1] == L'\\' ||
          keptPath[keptPath.size() - name.size() - 1] == L'/');
}

// The identity of what `path` names, and whether it is a directory; the
// system's error when nothing can be opened there.
DWORD IdentityAt(const std::wstring& path, FileIdentity* identity, bool* directory) {
  HANDLE handle = CreateFileW(ExtendedForm(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return GetLastError();
  BY_HANDLE_FILE_INFORMATION information;
  const bool known = GetFileInformationByHandle(handle, &information);
  const DWORD error = known ? ERROR_SUCCESS : GetLastError();
  CloseHandle(handle);
  if (!known) return error;
  identity->device = information.dwVolumeSerialNumber;
  identity->file =
      (static_cast<uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
  *directory = (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return ERROR_SUCCESS;
}

}  // namespace

DosError Win32Host::InspectOutputPath(std::string_view path, OutputPlace* place) {
  const std::wstring full = FullPath(WideFromUtf8(path));
  const size_t slash = full.rfind(L'\\');
  if (full.empty() || slash == std::wstring::npos) {
    return DosError(kBadFileName.number(), ERROR_INVALID_NAME);
  }
  std::wstring directory = full.substr(0, slash);
  if (directory.size() == 2 && directory[1] == L':') directory += L'\\';  // a drive's root
  OutputPlace found;
  found.path = Utf8FromWide(UsualPathForm(full));
  found.name = Utf8FromWide(full.substr(slash + 1));
  bool isDirectory = false;
  if (IdentityAt(directory, &found.directory, &isDirectory) != ERROR_SUCCESS || !isDirectory) {
    return DosError(kPathNotFound.number(), ERROR_PATH_NOT_FOUND);
  }
  if (found.name.empty()) return DosError(kAccessDenied.number(), ERROR_DIRECTORY);
  if (IdentityAt(full, &found.file, &isDirectory) == ERROR_SUCCESS) {
    if (isDirectory) return DosError(kAccessDenied.number(), ERROR_DIRECTORY);
    found.exists = true;
    found.plainFile = true;  // a device is no name in a directory here
  }
  FileIdentity current;
  if (IdentityAt(CurrentDirectory(), &current, &isDirectory) == ERROR_SUCCESS) {
    found.inCurrentDirectory = current == found.directory;
  }
  *place = std::move(found);
  return kNoError;
}

std::wstring SystemPathOf(const std::string& path) {
  return SystemPath(path);
}

DriveMap Win32Drives() {
  return [](char drive) -> std::optional<std::string> {
    const std::wstring variable = std::wstring(L"KORVIDEN_DRIVE_") + static_cast<wchar_t>(drive);
    if (std::optional<std::wstring> value = WideEnvironment(variable)) return Utf8FromWide(*value);
    const std::string realDrive = std::string(1, drive) + ":\\";
    if (GetDriveTypeW(WideFromUtf8(realDrive).c_str()) == DRIVE_NO_ROOT_DIR) return std::nullopt;
    return realDrive;
  };
}

std::wstring UsualPathForm(std::wstring_view path) {
  if (path.starts_with(kExtendedUncPrefix)) {
    return L"\\\\" + std::wstring(path.substr(kExtendedUncPrefix.size()));
  }
  if (path.starts_with(kExtendedPrefix)) return std::wstring(path.substr(kExtendedPrefix.size()));
  return std::wstring(path);
}

// A full path: "." the current directory, "/" the root of its drive, else
// a drive's directory. Leading ".." components climb from there, never
// above the root: the extended-length form would not apply them.
std::optional<std::string> Win32Host::DriveDirectory(char drive) {
  return drives_ ? drives_(drive) : std::nullopt;
}

DosError Win32Host::StartPath(const DosNameParts& parts, std::string* path, size_t* used) {
  std::wstring start;
  if (parts.start == ".") {
    start = CurrentDirectory();
  } else if (parts.start == "/") {
    start = FullPath(L"\\");
  } else {
    start = WideFromUtf8(parts.start);
  }
  *used = 0;
  while (*used < parts.components.size() && parts.components[*used] == "..") {
    start += L"\\..";
    ++*used;
  }
  const std::wstring full = FullPath(start);
  if (full.empty()) return Win32Error(GetLastError(), FileAction::kReading);
  *path = Utf8FromWide(UsualPathForm(full));
  return kNoError;
}

DosError Win32Host::Spell(std::string_view component, std::string* spelled) {
  if (component.find(':') != std::string_view::npos) return kBadFileName;
  *spelled = Utf8FromWide(WideFromCp437(component));
  return kNoError;
}

std::string Win32Host::Join(const std::string& directory, const std::string& name) const {
  if (name.empty()) return directory;
  if (directory.empty() || directory.back() == '\\') return directory + name;
  return directory + "\\" + name;
}

std::string Win32Host::Shown(const std::string& path) {
  return Cp437FromWide(WideFromUtf8(path));
}

DosError Win32Host::LookAt(const std::string& path, EntryKind* kind) {
  *kind = EntryKind::kMissing;
  const DWORD attributes = GetFileAttributesW(SystemPath(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    *kind = attributes & FILE_ATTRIBUTE_DIRECTORY ? EntryKind::kDirectory : EntryKind::kOther;
    return kNoError;
  }
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_DIRECTORY) {
    return kNoError;
  }
  return Win32Error(error, FileAction::kReading);
}

int Win32Host::MissingDirectoryCause() const {
  return ERROR_PATH_NOT_FOUND;
}

DosError Win32Host::Stamp(const std::string& directory, DirectoryStamp*, EntryKind* kind) {
  return LookAt(directory, kind);
}

DosError Win32Host::List(const std::string&, std::vector<std::string>* names) {
  names->clear();
  return kNoError;
}

SpellingOutcome Win32Host::OpenToRead(const std::string& path, SystemFile* file) {
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Absent(error);
    return Win32Error(error, FileAction::kOpeningToRead);
  }
  if (DosError error = RefuseAllButDiskFiles(handle)) {
    CloseHandle(handle);
    return error;
  }
  *file = reinterpret_cast<SystemFile>(handle);
  return kNoError;
}

// A link (a reparse point) is opened itself, and refused.
SpellingOutcome Win32Host::OpenOwnToRead(const std::string& path, SystemFile* file) {
  const std::wstring wide = SystemPath(path);
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND) return Absent(error);
    return Win32Error(error, FileAction::kOpeningToRead);
  }
  BY_HANDLE_FILE_INFORMATION information;
  constexpr DWORD kNotPlain = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
  if (GetFileType(handle) != FILE_TYPE_DISK || !GetFileInformationByHandle(handle, &information) ||
      (information.dwFileAttributes & kNotPlain) || !KeptUnderName(handle, wide)) {
    CloseHandle(handle);
    return kAccessDenied;
  }
  *file = reinterpret_cast<SystemFile>(handle);
  return kNoError;
}

// A directory of the name is no file: DeleteFileW refuses it, and it stays.
SpellingOutcome Win32Host::Remove(const std::string& path) {
  if (DeleteFileW(SystemPath(path).c_str())) return kNoError;
  const DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND) return Absent(error);
  return Win32Error(error, FileAction::kWriting);
}

DosError Win32Host::Rename(const std::string& from, const std::string& to) {
  if (MoveFileExW(SystemPath(from).c_str(), SystemPath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    return kNoError;
  }
  return Win32Error(GetLastError(), FileAction::kWriting);
}

// The old file is deleted (a link under the name goes, not what it points
// to), then the name is made as a new file. Anything still under the name
// (a directory, a file that could not be deleted, another program's file
// made in between) makes the creation fail, so nothing is ever written
// into a file that was there.
DosError Win32Host::CreateNew(const std::string& path, SystemFile* file) {
  const std::wstring wide = SystemPath(path);
  DWORD deleteError = ERROR_SUCCESS;
  if (!DeleteFileW(wide.c_str())) deleteError = GetLastError();
  HANDLE handle = CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    const bool stillThere = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
    if (stillThere && deleteError != ERROR_FILE_NOT_FOUND && deleteError != ERROR_SUCCESS) {
      error = deleteError;  // why the old file stayed says more
    }
    return Win32Error(error, FileAction::kWriting);
  }
  *file = reinterpret_cast<SystemFile>(handle);
  return kNoError;
}

DosError Win32Host::CreateExclusive(const std::string& path, SystemFile* file) {
  const std::wstring wide = SystemPath(path);
  if (!DeleteFileW(wide.c_str()) && GetLastError() == ERROR_ACCESS_DENIED) {
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 &&
        (attributes & FILE_ATTRIBUTE_READONLY) != 0 &&
        SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
      DeleteFileW(wide.c_str());
    }
  }
  return CreateNew(path, file);
}

DosError Win32Host::LockFile(const std::string& path, SystemFile* file) {
  HANDLE handle = CreateFileW(SystemPath(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return Win32Error(GetLastError(), FileAction::kWriting);
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    return kAccessDenied;
  }
  OVERLAPPED start{};
  if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &start)) {
    const DWORD error = GetLastError();
    CloseHandle(handle);
    return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
               ? DosError(kSharingViolation.number(), static_cast<int>(error))
               : Win32Error(error, FileAction::kWriting);
  }
  *file = reinterpret_cast<SystemFile>(handle);
  return kNoError;
}

}  // namespace korviden
