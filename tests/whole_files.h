// A whole file read or written through a platform in one call, for tests
// that care about names and errors more than about reading.
#pragma once

#include <string>
#include <string_view>

#include "platform/platform.h"

namespace korviden::test_support {

/// The file's bytes (up to 256) as the platform reads them, or the error of
/// opening or reading it.
inline DosError ReadWhole(Platform& platform, std::string_view name, std::string* bytes) {
  bytes->clear();
  FileId file;
  if (DosError error = platform.OpenRead(name, &file)) return error;
  char buffer[256];
  size_t got = 0;
  const DosError error = platform.ReadAt(file, 0, buffer, sizeof buffer, &got);
  bytes->assign(buffer, got);
  platform.Close(file);
  return error;
}

/// Creates the file anew with these bytes; the first error on the way.
inline DosError WriteWhole(Platform& platform, std::string_view name, std::string_view bytes) {
  FileId file;
  if (DosError error = platform.CreateReplacing(name, &file)) return error;
  if (DosError error = platform.Write(file, bytes)) return error;
  return platform.Close(file);
}

}  // namespace korviden::test_support
