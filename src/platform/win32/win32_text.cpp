#include "platform/win32/win32_text.h"

#include <windows.h>

#include <algorithm>
// shellapi.h needs windows.h before it
#include <shellapi.h>

#include "platform/cp437.h"

namespace korviden {

std::wstring WideFromUtf8(std::string_view text) {
  // The system call rejects a length of 0, so empty text never reaches it.
  if (text.empty()) return std::wstring();
  const int size = static_cast<int>(text.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Utf8FromWide(std::wstring_view text) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  return bytes;
}

std::wstring WideFromCp437(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (char c : text) wide += static_cast<wchar_t>(Cp437TextToUnicode(static_cast<uint8_t>(c)));
  return wide;
}

std::string Cp437FromWide(std::wstring_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    // Skips the low half of a surrogate pair, so D83D DE00 becomes one "?" and not two.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size()) ++i;  // beyond the BMP: no code
    const std::optional<uint8_t> code =
        c >= 0xD800 && c <= 0xDFFF ? std::nullopt : Cp437FromUnicode(c);
    bytes += static_cast<char>(code.value_or('?'));
  }
  return bytes;
}

std::optional<std::wstring> WideEnvironment(const std::wstring& name) {
  // An empty value also gives size 0 and may leave the last error untouched; a stale
  // ERROR_ENVVAR_NOT_FOUND would make it look unset.
  SetLastError(ERROR_SUCCESS);
  DWORD size = GetEnvironmentVariableW(name.c_str(), nullptr, 0);
  if (size == 0) {
    if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
    return std::wstring();
  }
  std::wstring value(size, L'\0');
  size = GetEnvironmentVariableW(name.c_str(), value.data(), size);
  // The first call counts the terminating null, the second does not: "abc" gives 4, then 3.
  value.resize(size);
  return value;
}

std::vector<std::wstring> ArgumentsFromSystem() {
  int count = 0;
  LPWSTR* arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (arguments == nullptr) return {};
  std::vector<std::wstring> words(arguments + std::min(count, 1), arguments + count);
  LocalFree(arguments);
  return words;
}

std::string CommandTailFromSystem() {
  const std::vector<std::wstring> arguments = ArgumentsFromSystem();
  std::string tail;
  for (size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) tail += ' ';
    tail += Cp437FromWide(arguments[i]);
  }
  return tail;
}

}  // namespace korviden
