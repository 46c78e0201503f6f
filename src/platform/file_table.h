// The files the platform has open, and the buffering of what is written to
// them: the same on every system, which gives only the calls on one open
// file (a descriptor, a handle: HostCalls, platform.h).
//
// Written bytes are gathered per file and reach the system at the latest
// when the file is closed; a small file reaches it in one write (the
// in-memory binding asks for no gathering, so that a test sees each write
// arrive). A read goes on until it has every byte asked for or meets the
// end of the file. Ids are never reused, so a second close of an id does
// nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace korviden {

class DosError;
class HostCalls;

/// A system's own name for an open file: a descriptor or a HANDLE.
using SystemFile = intptr_t;

/// Identifies a file opened through the platform. Ids are never reused
/// within a run, so closing an id twice is harmless.
using FileId = int;

class FileTable {
 public:
  /// A header file is 1296 bytes: one buffer holds it whole, so it reaches
  /// the system in one write at Close.
  static constexpr size_t kWriteBufferBytes = 4096;

  /// `bufferBytes` 0 hands every write to the system at once.
  FileTable(HostCalls& calls, size_t bufferBytes) : calls_(calls), bufferBytes_(bufferBytes) {}
  ~FileTable() { CloseAll(); }
  FileTable(const FileTable&) = delete;
  FileTable& operator=(const FileTable&) = delete;

  /// Takes a file the system has just opened into the table. When the table
  /// has no room for it (an allocation fails), the file is closed and the
  /// failure passes on.
  FileId Add(SystemFile file, bool writing);

  /// One call of the system's read: up to `length` bytes, fewer only at the
  /// end of a plain file.
  DosError ReadOnce(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got);
  /// Platform::ReadAt, Write and Close on the files of the table.
  DosError ReadAt(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got);
  DosError Write(FileId file, std::string_view bytes);
  DosError Close(FileId file);

  /// Closes every file still open, keeping what was written, ignoring errors.
  void CloseAll();

 private:
  struct OpenFile {
    SystemFile file = 0;
    bool writing = false;
    std::string pending;  ///< written bytes not yet handed to the system
  };

  DosError FlushPending(OpenFile* entry);

  HostCalls& calls_;
  size_t bufferBytes_;
  std::map<FileId, OpenFile> files_;
  FileId nextId_ = 1;
};

}  // namespace korviden
