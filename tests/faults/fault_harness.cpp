/*
 * Runs the program on real files below a root directory and reduces each run to an Outcome that
 * tests can compare. InstallBbs lays out the input, RunIn runs the program with its streams
 * captured, and HeaderFiles and OtherFiles together describe the regular files left behind.
 * Further functions build the Outcome expected of a good run or of a given error, in the form
 * RunIn produces, without title line or paths. The last part makes a directory refuse new files
 * for the length of a run.
 */
#include "fault_harness.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>
#ifdef __linux__
#include <linux/fs.h>
#endif

#include <cstdio>
#include <fstream>
#include <sstream>

#include "identity.h"
#include "run/run_sequence.h"

namespace korviden {

// --- The platform under test ---------------------------------------------

// --- Files -----------------------------------------------------------------

std::string ReadBytes(const fs::path& path) {
  // A file that cannot be opened gives an empty string, just as an empty file does.
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void WriteBytes(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed assertion ends only this function; the caller goes on unless it checks for the
  // failure itself.
  ASSERT_TRUE(out.good()) << path;
}

void PatchByte(const fs::path& path, size_t offset, uint8_t value) {
  // Opening for both reading and writing keeps the other bytes and does not create a missing file,
  // so a wrong path fails the assertion.
  std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
  file.seekp(static_cast<std::streamoff>(offset));
  file.put(static_cast<char>(value));
  ASSERT_TRUE(file.good()) << path;
}

void InstallBbs(const fs::path& root, const Bbs& bbs) {
  using namespace sample_bbs;
  WriteBytes(sample_bbs::HostPath(root, bbs.bbsDirectory + "MAKEWILD.DAT"), EncodeMakeWild(bbs));
  WriteBytes(sample_bbs::HostPath(root, bbs.bbsDirectory + "FILEAREA.DAT"), EncodeFileArea(bbs));
  WriteBytes(sample_bbs::HostPath(root, bbs.fileDbDirectory + "ALLFILES.DAT"), EncodeAllFiles(bbs));
  // Lies directly in the root, which RunIn makes the current directory.
  WriteBytes(root / kConfig, EncodeConfig(ConfigLines(bbs)));
}

// Accepts digits followed by ".HDR" in capitals: "12.HDR" passes, while ".HDR", "12.hdr", "A1.HDR"
// and "1.2.HDR" do not, the last because the first dot counts.
bool IsHeaderName(const std::string& name) {
  const size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || name.substr(dot) != ".HDR") return false;
  return name.find_first_not_of("0123456789") == dot;
}

Files HeaderFiles(const fs::path& root) {
  Files headers;
  for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
    const std::string name = entry.path().filename().string();
    // The status of the entry itself is asked for, so a symbolic link is left out even when it
    // points to a regular file.
    if (entry.symlink_status().type() == fs::file_type::regular && IsHeaderName(name)) {
      headers[name] = ReadBytes(entry.path());
    }
  }
  return headers;
}

std::string Fingerprint(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;  // FNV-1a
  // The cast keeps a byte of 0x80 or more from being sign-extended, which would flip the upper
  // bits of the hash where char is signed. The multiplication wraps at 64 bits, as FNV-1a wants.
  for (char c : bytes) hash = (hash ^ static_cast<uint8_t>(c)) * 1099511628211ull;
  std::ostringstream text;
  text << bytes.size() << " bytes, checksum " << std::hex << hash;
  return text.str();
}

Files OtherFiles(const fs::path& root) {
  Files files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    if (entry.symlink_status().type() != fs::file_type::regular) continue;
    const fs::path relative = entry.path().lexically_relative(root);
    // Only headers directly in the root are left to HeaderFiles; one in a subdirectory is listed
    // here.
    if (relative.parent_path().empty() && IsHeaderName(relative.string())) continue;
    // An empty lock file is an expected trace of a run; one with bytes in it is reported like any
    // other file.
    if (relative == "KORVIDEN.LCK" && entry.file_size() == 0) continue;
    files[relative.string()] = Fingerprint(ReadBytes(entry.path()));
  }
  return files;
}

// --- Runs ------------------------------------------------------------------

void PrintTo(const Outcome& o, std::ostream* os) {
  *os << "{status " << o.status << ", out " << testing::PrintToString(o.out) << ", err "
      << testing::PrintToString(o.err) << ", paused " << o.pausedMs << " ms}";
}

std::string TitleLine() {
  return std::string(kProgramTitle) + ", " + std::string(kMakerNotice) + "\r\n";
}

// Cuts each line at ": " followed by the root: with root "/tmp/x", "cannot open: /tmp/x/A.DAT"
// becomes "cannot open". Lines without it stay whole, and each kept line ends in a newline.
std::string WithoutPaths(const std::string& err, const fs::path& root) {
  std::string kept;
  std::istringstream lines(err);
  const std::string where = ": " + root.string();
  for (std::string line; std::getline(lines, line);) {
    kept += line.substr(0, line.find(where)) + "\n";
  }
  return kept;
}

Outcome RunIn(const fs::path& root, FastPosixPlatform& platform,
              std::optional<rlim_t> limitWrites) {
  const fs::path before = fs::current_path();
  fs::current_path(root);
  CapturedStream out(STDOUT_FILENO);
  CapturedStream err(STDERR_FILENO);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  if (limitWrites) {
    rlimit limit = saved;
    // Only the soft limit is lowered; with the hard one left alone, an unprivileged process can
    // raise it again after the run. It holds for the whole process, hence the restore right after
    // RunProgram.
    limit.rlim_cur = *limitWrites;
    setrlimit(RLIMIT_FSIZE, &limit);
  }
  const int status = RunProgram(platform, kTail);
  setrlimit(RLIMIT_FSIZE, &saved);
  // The members of a braced list are evaluated from left to right, so standard output is released
  // before standard error.
  Outcome outcome{status, out.Release(), WithoutPaths(err.Release(), root), platform.PausedMs()};
  fs::current_path(before);
  const std::string title = TitleLine();
  if (outcome.out.compare(0, title.size(), title) == 0) {
    outcome.out.erase(0, title.size());
  } else {
    // Marks the output so that it cannot equal an expected one, which the functions below build
    // without a title.
    outcome.out.insert(0, "(no title line) ");
  }
  return outcome;
}

Outcome Completed(std::string warnings) {
  return Outcome{0, std::string(kQuietText), std::move(warnings), 0};
}

// For "A.DAT" and 5 the error text is "korviden: error 5 on accessing A.DAT"; standard output
// holds the quiet text or nothing.
Outcome AccessError(std::string_view file, int number, bool afterQuietText) {
  const std::string line =
      "korviden: error " + std::to_string(number) + " on accessing " + std::string(file) + "\n";
  return Outcome{1, afterQuietText ? std::string(kQuietText) : "", line, 0};
}

// The message is expected twice: on standard output with CR LF line ends, and on standard error
// with a plain newline.
Outcome NotLocated(std::string_view file, bool afterQuietText) {
  return Outcome{1,
                 (afterQuietText ? std::string(kQuietText) : "") + "\r\nERROR! - " +
                     std::string(file) + " could not be located!\r\n",
                 "korviden: " + std::string(file) + " could not be located\n", 0};
}

Outcome ConfigurationError(std::string_view what) {
  return Outcome{1, "\r\nCOMMAND LINE: PELLMORE -Q\r\n>> Error reading Configuration File <<\r\n",
                 "korviden: " + std::string(what) + "\n", 0};
}

Bbs BaseBbs() {
  Bbs bbs;
  std::string problem;
  // EXPECT_TRUE, because ASSERT_TRUE cannot be used in a function that returns a value.
  EXPECT_TRUE(sample_bbs::ParseDescription(kDescription, &bbs, &problem)) << problem;
  return bbs;
}

void AcceptNewFiles(const fs::path& dir) {
#ifdef FS_IOC_SETFLAGS
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  int flags = 0;
  if (fd >= 0 && ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL)) {
    // The flag has to go first: while a directory is immutable, its permissions cannot be changed
    // either.
    flags &= ~FS_IMMUTABLE_FL;
    ioctl(fd, FS_IOC_SETFLAGS, &flags);
  }
  if (fd >= 0) close(fd);
#endif
  std::error_code ignored;
  fs::permissions(dir, fs::perms::owner_write, fs::perm_options::add, ignored);
}

namespace {

// Makes `dir` refuse new entries; false, with `dir` as it was, when that
// does not keep them out.
bool RefuseNewFiles(const fs::path& dir) {
  // Permission bits do not hold root back, so root needs the immutable flag instead, where the
  // file system offers it.
  if (geteuid() != 0) {
    fs::permissions(dir, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
  } else {
#ifdef FS_IOC_SETFLAGS
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    // The present flags are read first, so that setting them back with one added keeps the others.
    bool set = ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (set) {
      flags |= FS_IMMUTABLE_FL;
      set = ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    close(fd);
    if (!set) return false;
#else
    return false;
#endif
  }
  // Setting the bits or the flag proves little on some file systems, so a real create decides. If
  // it succeeds, the probe is removed and the directory opened up again.
  const fs::path probe = dir / "probe";
  const int fd = open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
  if (fd < 0) return true;
  close(fd);
  unlink(probe.c_str());
  AcceptNewFiles(dir);
  return false;
}

}  // namespace

std::optional<Outcome> RunRefusingNewFiles(const fs::path& root) {
  // No value means the refusal could not be set up here, so there is no run to judge.
  if (!RefuseNewFiles(root)) return std::nullopt;
  FastPosixPlatform platform(root);
  const Outcome outcome = RunIn(root, platform);
  // Must follow the run, or the test could not clear the directory away afterwards.
  AcceptNewFiles(root);
  return outcome;
}

}  // namespace korviden
