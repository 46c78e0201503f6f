// A file opened through the platform that closes itself: at Close, or when
// the scope it was opened in is left some other way (a callback that ends
// the run by throwing). What was written stays either way.
#pragma once

#include "platform/platform.h"

namespace korviden {

class OpenedFile {
 public:
  OpenedFile(Platform& platform, FileId file) : platform_(platform), file_(file) {}
  // Left by an exception: the run is ending already, and whatever this
  // close meets, CloseAllFiles at the top of the run closes what is left.
  ~OpenedFile() {
    if (!open_) return;
    try {
      platform_.Close(file_);
    } catch (...) {
    }
  }
  OpenedFile(const OpenedFile&) = delete;
  OpenedFile& operator=(const OpenedFile&) = delete;

  FileId id() const { return file_; }

  /// Closes the file now, with the error of closing it.
  DosError Close() {
    open_ = false;
    return platform_.Close(file_);
  }

 private:
  Platform& platform_;
  FileId file_;
  bool open_ = true;
};

}  // namespace korviden
