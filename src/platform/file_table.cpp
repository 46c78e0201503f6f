#include "platform/file_table.h"

#include "platform/file_errors.h"
#include "platform/platform.h"

namespace korviden {

FileId FileTable::Add(SystemFile file, bool writing) {
  const FileId id = nextId_++;
  try {
    files_[id] = OpenFile{file, writing, {}};
  } catch (...) {  // no room to keep it: closed, not left open and lost
    calls_.CloseFile(file, writing ? FileAction::kWriting : FileAction::kReading);
    throw;
  }
  return id;
}

DosError FileTable::ReadOnce(FileId file, uint64_t offset, void* buffer, size_t length,
                             size_t* got) {
  *got = 0;
  auto it = files_.find(file);
  if (it == files_.end() || it->second.writing) return kAccessDenied;
  return calls_.ReadSome(it->second.file, offset, static_cast<char*>(buffer), length, got);
}

DosError FileTable::ReadAt(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got) {
  *got = 0;
  auto it = files_.find(file);
  if (it == files_.end() || it->second.writing) return kAccessDenied;
  char* into = static_cast<char*>(buffer);
  while (*got < length) {
    const uint64_t at = offset + *got;
    // No file reaches this far, so the read is past its end.
    if (at < offset || at > static_cast<uint64_t>(INT64_MAX)) break;
    size_t n = 0;
    if (DosError error = calls_.ReadSome(it->second.file, at, into + *got, length - *got, &n)) {
      return error;
    }
    if (n == 0) break;
    *got += n;
  }
  return kNoError;
}

DosError FileTable::FlushPending(OpenFile* entry) {
  if (entry->pending.empty()) return kNoError;
  const DosError error = calls_.WriteAll(entry->file, entry->pending);
  entry->pending.clear();
  return error;
}

DosError FileTable::Write(FileId file, std::string_view bytes) {
  auto it = files_.find(file);
  if (it == files_.end() || !it->second.writing) return kAccessDenied;
  OpenFile& entry = it->second;
  if (entry.pending.size() + bytes.size() <= bufferBytes_) {
    entry.pending.append(bytes);
    return kNoError;
  }
  if (DosError error = FlushPending(&entry)) return error;
  if (bytes.size() < bufferBytes_) {
    entry.pending.assign(bytes);
    return kNoError;
  }
  return calls_.WriteAll(entry.file, bytes);
}

DosError FileTable::Close(FileId file) {
  auto it = files_.find(file);
  if (it == files_.end()) return kNoError;
  OpenFile entry = std::move(it->second);
  files_.erase(it);
  DosError result = entry.writing ? FlushPending(&entry) : kNoError;
  const DosError closed =
      calls_.CloseFile(entry.file, entry.writing ? FileAction::kWriting : FileAction::kReading);
  return result ? result : closed;
}

void FileTable::CloseAll() {
  while (!files_.empty()) Close(files_.begin()->first);
}

}  // namespace korviden
