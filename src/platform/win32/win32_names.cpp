#include "platform/win32/win32_names.h"

#include <windows.h>

#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_text.h"

namespace korviden {

namespace {

constexpr std::wstring_view kExtendedPrefix = L"\\\\?\\";
constexpr std::wstring_view kExtendedUncPrefix = L"\\\\?\\UNC\\";
constexpr std::wstring_view kDevicePrefix = L"\\\\.\\";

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

// Where the name starts, as a full path: "." the current directory, "/" the
// root of its drive, else a drive's directory. Leading ".." components climb
// from there, never above the root.
std::wstring StartDirectory(const DosNameParts& parts, size_t* climbed) {
  std::wstring start;
  if (parts.start == ".") {
    start = CurrentDirectory();
  } else if (parts.start == "/") {
    start = FullPath(L"\\");
  } else {
    start = WideFromUtf8(parts.start);
  }
  *climbed = 0;
  while (*climbed < parts.components.size() && parts.components[*climbed] == "..") {
    start += L"\\..";
    ++*climbed;
  }
  return FullPath(start);
}

// A directory component as it is found: "BBS." is the directory BBS, an
// empty extension, unless a directory of the exact name is there. The
// extended-length form keeps the dot, so the system would not drop it.
std::wstring DirectorySpelling(const std::wstring& parent, const std::string& component) {
  const std::wstring exact = WideFromCp437(component);
  const std::optional<std::string> bare = WithoutEmptyExtension(component);
  if (!bare) return exact;
  const DWORD attributes = GetFileAttributesW(ExtendedForm(parent + exact).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    return exact;
  }
  return WideFromCp437(*bare);
}

}  // namespace

DriveMap Win32Drives() {
  return [](char drive) -> std::optional<std::string> {
    const std::wstring variable = std::wstring(L"KORVIDEN_DRIVE_") + static_cast<wchar_t>(drive);
    if (std::optional<std::wstring> value = WideEnvironment(variable)) return Utf8FromWide(*value);
    return std::string(1, drive) + ":\\";
  };
}

std::wstring UsualPathForm(std::wstring_view path) {
  if (path.starts_with(kExtendedUncPrefix)) {
    return L"\\\\" + std::wstring(path.substr(kExtendedUncPrefix.size()));
  }
  if (path.starts_with(kExtendedPrefix)) return std::wstring(path.substr(kExtendedPrefix.size()));
  return std::wstring(path);
}

Win32Names::Win32Names(DriveMap drives) : drives_(std::move(drives)) {}

DosError Win32Names::Resolve(std::string_view dosName, std::wstring* path) {
  DosNameParts parts;
  if (DosError error = SplitDosName(dosName, drives_, &parts)) return error;
  for (const std::string& component : parts.components) {
    if (component.find(':') != std::string::npos) return kBadFileName;
  }
  size_t climbed = 0;
  std::wstring full = StartDirectory(parts, &climbed);
  if (full.empty()) return Win32Error(GetLastError(), FileAction::kReading);
  for (size_t i = climbed; i < parts.components.size(); ++i) {
    if (full.back() != L'\\') full += L'\\';
    const bool last = i + 1 == parts.components.size();
    full +=
        last ? WideFromCp437(parts.components[i]) : DirectorySpelling(full, parts.components[i]);
  }
  *path = ExtendedForm(full);
  return kNoError;
}

NameLocation Win32Names::Locate(std::string_view dosName) {
  NameLocation location;
  if (const char drive = DriveLetterOf(dosName)) {
    const std::optional<std::string> directory = drives_ ? drives_(drive) : std::nullopt;
    const std::string realDrive = std::string(1, drive) + ":\\";
    if (!directory || directory->empty() ||
        (*directory == realDrive &&
         GetDriveTypeW(WideFromUtf8(realDrive).c_str()) == DRIVE_NO_ROOT_DIR)) {
      location.unmappedDrive = drive;
    }
  }
  std::wstring path;
  if (Resolve(dosName, &path)) {
    location.path = std::string(dosName.substr(0, dosName.find('\0')));
  } else {
    location.path = Cp437FromWide(UsualPathForm(path));
  }
  return location;
}

}  // namespace korviden
