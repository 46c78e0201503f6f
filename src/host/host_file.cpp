/*
 * Opens a host file and closes it again without reading from it.
 */
#include "host/host_file.h"

namespace korviden {

DosError TestPresence(Platform& platform, std::string_view name) {
  FileId file = 0;
  if (DosError error = platform.OpenRead(name, &file)) return error;
  return platform.Close(file);
}

}  // namespace korviden
