#include "platform/dos_path.h"

#include "platform/ascii.h"
#include "platform/platform.h"

namespace korviden {

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void AddComponent(std::string_view component, bool mayClimbAboveStart, DosNameParts* parts) {
  if (component.empty() || component == ".") return;
  std::vector<std::string>& components = parts->components;
  if (component == "..") {
    // A ".." already kept stands for a climb and must not be cancelled by the next: "..\..\A"
    // keeps both, while "A\..\B" becomes just B.
    if (!components.empty() && components.back() != "..") {
      components.pop_back();
    } else if (mayClimbAboveStart) {
      components.emplace_back("..");
    }  // above the root of a drive (or of "/") there is nothing: stay there
    return;
  }
  components.emplace_back(component);
}

}  // namespace

// The 0 doubles as false in SplitDosName, so "1:X" is taken as an ordinary component.
char DriveLetterOf(std::string_view name) {
  return name.size() >= 2 && IsAsciiLetter(name[0]) && name[1] == ':' ? AsciiUpper(name[0]) : 0;
}

std::optional<std::string> WithoutEmptyExtension(std::string_view component) {
  if (!component.ends_with('.')) return std::nullopt;
  component.remove_suffix(1);
  // Dots alone name no file; "..." must not turn into "..".
  if (component.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
  return std::string(component);
}

// On failure the component list is empty and start keeps its former value.
DosError SplitDosName(std::string_view name, const DriveMap& drives, DosNameParts* parts) {
  parts->components.clear();
  if (name.find('\0') != std::string_view::npos) return kBadFileName;
  bool relativeToCurrent = false;
  if (const char drive = DriveLetterOf(name)) {
    // An empty DriveMap would throw when called, so it counts as having no drives.
    std::optional<std::string> directory = drives ? drives(drive) : std::nullopt;
    if (!directory || directory->empty()) return kPathNotFound;
    parts->start = *directory;
    // Without a current directory per drive, "X:A" and "X:\A" are the same.
    name.remove_prefix(2);
  } else if (!name.empty() && IsSeparator(name[0])) {
    parts->start = "/";
  } else {
    parts->start = ".";
    relativeToCurrent = true;
  }
  size_t begin = 0;
  // The loop runs one past the last character so that the end closes the final component. A
  // trailing separator only yields an empty piece, which is dropped.
  for (size_t i = 0; i <= name.size(); ++i) {
    if (i == name.size() || IsSeparator(name[i])) {
      AddComponent(name.substr(begin, i - begin), relativeToCurrent, parts);
      begin = i + 1;
    }
  }
  return kNoError;
}

}  // namespace korviden
