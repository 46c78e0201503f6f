// The portable core of the platform (platform.h), over one system's
// primitives.
//
// Files: one file per name, whatever the case. CreateReplacing removes the
// other spellings of the name first (a directory of such a name is no file
// and stays), then makes the file under the name as given; Delete removes
// every spelling. A temporary file (CreateTemporary) is known as one before
// it is made, and removed by CloseAllFiles, by DieBySignal and, through
// the system's handlers (HostCalls::ShareTemporaryFile), by a crash or
// memory running out, until PutInPlace renames it over the file of its real
// name and then removes the other spellings of that name.
//
// A change of names right after another file operation in the same
// directory takes that operation's look at the directory: only a few
// instructions of the program ran between them, and another program's
// change in that moment could as well have come just after the look (so a
// delete of a name that look saw no file of has nothing to remove). A look
// serves only the operation right after it, so that every other operation
// looks afresh; an open always does, to see files that have just arrived.
//
// Sleeping goes in short steps, so that a signal or a control event cuts a
// sleep short; the keyboard and the screen are opened at their first use.
#include "platform/platform.h"

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/file_errors.h"
#include "platform/memory.h"

namespace korviden {

namespace {

// A signal that arrives just before a wait begins is noticed after at most
// this long.
constexpr uint64_t kLongestSleepMs = 100;

}  // namespace

Platform::Platform(HostCalls& host, size_t writeBufferBytes)
    : host_(host), names_(host), files_(host, writeBufferBytes) {}

Platform::~Platform() {
  CloseAllFiles();
  if (lock_) (void)host_.CloseFile(*lock_, FileAction::kReading);
}

std::optional<std::string> Platform::GetEnvironment(std::string_view name) {
  return host_.GetEnvironment(name);
}

int64_t Platform::FreeMemory() {
  return FreeMemoryFrom(host_.MeasureMemory());
}

std::string Platform::DescribeError(DosError error) {
  return host_.DescribeError(error);
}

int Platform::DirectoryReads() const {
  return names_.DirectoryReads();
}
int Platform::DirectoryLooks() const {
  return names_.DirectoryLooks();
}

// --- Files -------------------------------------------------------------------

bool Platform::LookLent(const HostName& file, NameUse use) const {
  return use == NameUse::kChanging && lookDirectory_ == file.directory &&
         operation_ - lookOperation_ == 1;
}

DosError Platform::CaseVariants(const HostName& file, NameUse use,
                                std::vector<std::string>* variants) {
  if (LookLent(file, use)) {
    return names_.CaseVariants(file, variants, NameLookup::Look::kAsLastLookedAt);
  }
  lookOperation_ = operation_;
  lookDirectory_ = file.directory;
  return names_.CaseVariants(file, variants);
}

DosError Platform::OpenRead(std::string_view name, FileId* file) {
  BeginFileOperation();
  HostName host;
  if (DosError error = names_.Resolve(name, &host)) return AsOpenToReadError(error);
  // An open that had to look for other spellings lends its look to a
  // change of names right after it.
  const int looks = names_.DirectoryLooks();
  SystemFile opened = 0;
  const DosError error = names_.OpenExisting(host, &opened);
  if (names_.DirectoryLooks() != looks) {
    lookOperation_ = operation_;
    lookDirectory_ = host.directory;
  }
  if (error) return error;
  *file = files_.Add(opened, false);
  return kNoError;
}

DosError Platform::ReadAt(FileId file, uint64_t offset, void* buffer, size_t length, size_t* got) {
  BeginFileOperation();
  return files_.ReadAt(file, offset, buffer, length, got);
}

DosError Platform::RemoveSpelling(const std::string& directory, const std::string& name,
                                  Removal* removal) {
  const std::string path = host_.Join(directory, name);
  const SpellingOutcome outcome = host_.Remove(path);
  if (outcome.missing()) {
    removal->missingCause = outcome.missingCause();
    names_.NoteMissing(directory, name);
    return kNoError;
  }
  const DosError error = outcome.error();
  if (error.ok()) {
    removal->removed = true;
    names_.NoteDeleted(directory, name);
    return kNoError;
  }
  EntryKind kind = EntryKind::kMissing;
  if (!host_.LookAt(path, &kind) && kind == EntryKind::kDirectory) {
    removal->directoryMet = true;
    return kNoError;
  }
  return error;
}

// After the platform's own deletion of the name this costs no directory
// read: the case index knows what the platform changed. A directory that
// lets us create but not list (write and search permission only) still gets
// the file under the name as given.
DosError Platform::CreateReplacing(std::string_view name, FileId* file) {
  BeginFileOperation();
  HostName host;
  if (DosError error = names_.Resolve(name, &host)) return error;
  return CreateNamed(host, false, file);
}

// Known as temporary before it is made, so that an ending at any moment
// after (a crash, an allocation that fails while the file is taken into
// the table) removes it.
DosError Platform::CreateTemporary(std::string_view name, FileId* file) {
  BeginFileOperation();
  HostName host;
  if (DosError error = names_.Resolve(name, &host)) return error;
  const std::string path = names_.PathOf(host);
  temporaries_.push_back(path);
  host_.ShareTemporaryFile(path);
  if (DosError error = CreateNamed(host, true, file)) {
    ForgetTemporary(path);
    return error;
  }
  return kNoError;
}

void Platform::ForgetTemporary(const std::string& path) {
  std::erase(temporaries_, path);
  host_.ShareTemporaryFile(temporaries_.empty() ? std::string() : temporaries_.back());
}

// One rename, which replaces the old file of the name at once; the other
// spellings go afterwards, so that no moment is without a file of the name.
DosError Platform::PutInPlace(std::string_view temporary, std::string_view name) {
  BeginFileOperation();
  HostName from, to;
  if (DosError error = names_.Resolve(temporary, &from)) return error;
  if (DosError error = names_.Resolve(name, &to)) return error;
  const std::string fromPath = names_.PathOf(from);
  if (DosError error = host_.Rename(fromPath, names_.PathOf(to))) return error;
  ForgetTemporary(fromPath);
  names_.NoteDeleted(from.directory, from.name);
  names_.NoteCreated(to);
  std::vector<std::string> variants;
  (void)CaseVariants(to, NameUse::kChanging, &variants);
  DosError failure = kNoError;
  for (const std::string& variant : variants) {
    Removal removal;
    const DosError error = RemoveSpelling(to.directory, variant, &removal);
    if (error && failure.ok()) failure = error;
  }
  return failure;
}

// A look at the directory, one open, one read of a byte more than expected
// and one close. The change of names that follows (the new file made when
// the file differs, a leftover removed when not) takes this look.
bool Platform::HoldsExactly(std::string_view name, std::string_view bytes) {
  BeginFileOperation();
  HostName host;
  if (names_.Resolve(name, &host) || host.name.empty()) return false;
  std::vector<std::string> variants;
  if (CaseVariants(host, NameUse::kOpening, &variants) || !variants.empty()) return false;
  SystemFile opened = 0;
  const SpellingOutcome opening = host_.OpenOwnToRead(names_.PathOf(host), &opened);
  if (opening.missing() || opening.error()) return false;
  const FileId file = files_.Add(opened, false);
  // A header's bytes fit on the stack; anything larger is read into the heap.
  std::array<char, 4096> small;
  std::string large(bytes.size() < small.size() ? 0 : bytes.size() + 1, '\0');
  char* const held = large.empty() ? small.data() : large.data();
  size_t got = 0;
  const bool same = !files_.ReadOnce(file, 0, held, bytes.size() + 1, &got) &&
                    std::string_view(held, got) == bytes;
  (void)files_.Close(file);
  return same;
}

DosError Platform::CreateNamed(const HostName& host, bool exclusive, FileId* file) {
  std::vector<std::string> variants;
  (void)CaseVariants(host, NameUse::kChanging, &variants);
  for (const std::string& variant : variants) {
    Removal removal;
    if (DosError error = RemoveSpelling(host.directory, variant, &removal)) {
      return error;
    }
  }
  SystemFile made = 0;
  const std::string path = names_.PathOf(host);
  if (DosError error =
          exclusive ? host_.CreateExclusive(path, &made) : host_.CreateNew(path, &made)) {
    return error;
  }
  // Into the table first, so that an allocation failing after the creation
  // leaves no file open and lost.
  *file = files_.Add(made, true);
  names_.NoteCreated(host);
  return kNoError;
}

DosError Platform::Write(FileId file, std::string_view bytes) {
  BeginFileOperation();
  return files_.Write(file, bytes);
}

DosError Platform::Close(FileId file) {
  BeginFileOperation();
  return files_.Close(file);
}

// A temporary file not put in place goes; its name is not noted in the
// case index, which needs memory that may be gone: the index learns of it
// when it next misses the file.
void Platform::CloseAllFiles() {
  files_.CloseAll();
  for (const std::string& path : temporaries_) (void)host_.Remove(path);
  temporaries_.clear();
  host_.ShareTemporaryFile(std::string());
}

DosError Platform::Delete(std::string_view name, DosError* directoryUnread) {
  BeginFileOperation();
  if (directoryUnread != nullptr) *directoryUnread = kNoError;
  HostName host;
  if (DosError error = names_.Resolve(name, &host)) return error;
  // The variants are looked up before anything is deleted, while the index
  // can still tell the platform's own changes from anybody else's. A look
  // lent by the operation just before that saw no file of the name is
  // taken at its word.
  if (LookLent(host, NameUse::kChanging) && !names_.MayHold(host)) return kFileNotFound;
  std::vector<std::string> variants;
  const DosError unread = CaseVariants(host, NameUse::kChanging, &variants);
  Removal removal;
  DosError failure = RemoveSpelling(host.directory, host.name, &removal);
  for (const std::string& variant : variants) {
    const DosError error = RemoveSpelling(host.directory, variant, &removal);
    if (error && failure.ok()) failure = error;
  }
  if (removal.removed) ForgetTemporary(names_.PathOf(host));
  if (directoryUnread != nullptr) *directoryUnread = unread;
  if (failure) return failure;
  if (removal.removed) return kNoError;
  // A directory of the name is no file, and stays.
  return removal.directoryMet ? kAccessDenied
                              : names_.NotFoundIn(host.directory, removal.missingCause);
}

DosError Platform::InspectOutputPath(std::string_view path, OutputPlace* place) {
  BeginFileOperation();
  return host_.InspectOutputPath(path, place);
}

// A system path needs no lookup: the file is made and renamed as named.
DosError Platform::CreateTemporaryAt(std::string_view path, FileId* file) {
  BeginFileOperation();
  const std::string made(path);
  temporaries_.push_back(made);
  host_.ShareTemporaryFile(made);
  SystemFile opened = 0;
  if (DosError error = host_.CreateExclusive(made, &opened)) {
    ForgetTemporary(made);
    return error;
  }
  *file = files_.Add(opened, true);
  return kNoError;
}

DosError Platform::PutInPlaceAt(std::string_view temporary, std::string_view path) {
  BeginFileOperation();
  const std::string from(temporary);
  if (DosError error = host_.Rename(from, std::string(path))) return error;
  ForgetTemporary(from);
  return kNoError;
}

DosError Platform::LockExclusively(std::string_view name) {
  if (lock_) return kNoError;
  BeginFileOperation();
  HostName host;
  if (DosError error = names_.Resolve(name, &host)) return error;
  SystemFile locked = 0;
  if (DosError error = host_.LockFile(names_.PathOf(host), &locked)) return error;
  lock_ = locked;
  names_.NoteCreated(host);
  return kNoError;
}

NameLocation Platform::Locate(std::string_view name) {
  return names_.Locate(name);
}

// --- Time, keyboard, screen and signals ---------------------------------------

void Platform::SleepUntil(uint64_t deadline) {
  for (;;) {
    if (host_.PendingSignal() != 0) return;
    const uint64_t now = host_.MonotonicMs();
    if (now >= deadline) return;
    host_.WaitAtMost(std::min(deadline - now, kLongestSleepMs));
  }
}

void Platform::OpenDevice() {
  if (deviceOpen_) return;
  host_.OpenDevice();
  deviceOpen_ = true;
}

bool Platform::KeyWaiting() {
  OpenDevice();
  return host_.KeyWaiting();
}
std::optional<Key> Platform::TakeKey() {
  OpenDevice();
  return host_.TakeKey();
}
void Platform::FlushKeyboard() {
  OpenDevice();
  host_.FlushKeyboard();
}
bool Platform::HasTerminal() {
  OpenDevice();
  return host_.CanPaint();
}
void Platform::PresentScreen(const ScreenImage& image) {
  OpenDevice();
  host_.Present(image);
}
// A device never opened has nothing to give back.
void Platform::RestoreTerminal() {
  if (deviceOpen_) host_.RestoreDevice();
}

DosError Platform::WriteStdout(std::string_view bytes) {
  return host_.WriteStdout(bytes);
}
void Platform::WriteStderr(std::string_view bytes) {
  host_.WriteStderr(bytes);
}
bool Platform::IsMonochromeDisplay() {
  return host_.IsMonochromeDisplay();
}

void Platform::DieBySignal(int signal) {
  CloseAllFiles();
  RestoreTerminal();
  host_.DieBySignal(signal);
  std::abort();  // a virtual call is not known to end the process
}

}  // namespace korviden
