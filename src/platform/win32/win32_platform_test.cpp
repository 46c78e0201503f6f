#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

#include "platform/memory.h"
#include "platform/win32/win32_errors.h"
#include "platform/win32/win32_host.h"
#include "platform/win32/win32_signals.h"
#include "platform/win32/win32_text.h"
#include "temporary_directory.h"
#include "whole_files.h"
#include "win32_crash_child.h"

namespace korviden {
namespace {

namespace fs = std::filesystem;

// Run as a child with KORVIDEN_CRASH set (win32_crash_child.h), this
// binary crashes on purpose before any test runs, the way the variable
// names, with its screen shown and the console's input taken when there is
// a console.
bool CrashIfAsked() {
  const std::optional<std::wstring> how = WideEnvironment(L"KORVIDEN_CRASH");
  if (!how) return false;
  // No crash dialog: the parent only wants the status.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  static Win32Host host;
  static Platform platform(host);
  platform.PresentScreen(ScreenImage{});
  platform.KeyWaiting();
  if (*how == L"fault") *static_cast<volatile int*>(nullptr) = 1;
  if (*how == L"abort") std::abort();
  return true;
}
const bool crashed = CrashIfAsked();

// A temporary directory, made the current one for the test's duration; drive
// D: is that directory, drive M: a directory that is not there.
class Win32PlatformTest : public ::testing::Test {
 protected:
  void MakeFile(const std::string& name, const std::string& bytes) {
    std::ofstream(root_ / name, std::ios::binary) << bytes;
  }
  void MakeDirectory(const std::string& name) { fs::create_directories(root_ / name); }
  std::string Contents(const std::string& name) {
    std::ifstream in(root_ / name, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
  }
  std::vector<std::string> Listing() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(root_)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // Another program's handle on a file of the directory.
  HANDLE HoldFile(const std::string& name, DWORD access, DWORD share) {
    return CreateFileW((root_ / name).wstring().c_str(), access, share, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  DosError ReadWhole(std::string_view name, std::string* bytes) {
    return test_support::ReadWhole(platform_, name, bytes);
  }
  DosError WriteWhole(std::string_view name, std::string_view bytes) {
    return test_support::WriteWhole(platform_, name, bytes);
  }

  // Declared first, so that the platform has closed its files before the
  // directory goes: Windows cannot remove an open file.
  test_support::TemporaryDirectory temporary_{"win32",
                                              test_support::TemporaryDirectory::Current::kEnter};
  fs::path root_ = temporary_.path();
  Win32Host host_{[this](char drive) -> std::optional<std::string> {
    if (drive == 'D') return Utf8FromWide(root_.wstring());
    if (drive == 'M') return Utf8FromWide((root_ / "gone").wstring());
    return std::nullopt;
  }};
  Platform platform_{host_};
};

TEST(Win32Error, MapsSystemErrorsToDosNumbers) {
  struct Case {
    DWORD error;
    FileAction action;
    DosError expected;
  } const cases[] = {
      {ERROR_SUCCESS, FileAction::kWriting, kNoError},
      {ERROR_FILE_NOT_FOUND, FileAction::kOpeningToRead, kFileNotFound},
      {ERROR_PATH_NOT_FOUND, FileAction::kOpeningToRead, kPathNotFound},
      {ERROR_ACCESS_DENIED, FileAction::kOpeningToRead, kAccessDenied},
      {ERROR_SHARING_VIOLATION, FileAction::kOpeningToRead, kSharingViolation},
      {ERROR_LOCK_VIOLATION, FileAction::kReading, kSharingViolation},
      {ERROR_HANDLE_DISK_FULL, FileAction::kWriting, kDiskFull},
      {ERROR_DISK_FULL, FileAction::kWriting, kDiskFull},
      {ERROR_CRC, FileAction::kReading, kDeviceIoError},
      {ERROR_TOO_MANY_OPEN_FILES, FileAction::kWriting, kTooManyFiles},
      {ERROR_INVALID_NAME, FileAction::kWriting, kBadFileName},
      // An open for reading keeps only 76, 70 and 75.
      {ERROR_INVALID_NAME, FileAction::kOpeningToRead, kFileNotFound},
      {ERROR_TOO_MANY_OPEN_FILES, FileAction::kOpeningToRead, kFileNotFound},
      {ERROR_CRC, FileAction::kOpeningToRead, kFileNotFound},
      // No row: the action decides.
      {ERROR_NOT_ENOUGH_MEMORY, FileAction::kReading, kFileNotFound},
      {ERROR_NOT_ENOUGH_MEMORY, FileAction::kWriting, kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const DosError error = Win32Error(c.error, c.action);
    EXPECT_EQ(error.number(), c.expected.number());
    EXPECT_EQ(error.cause(), static_cast<int>(c.error));
  }
}

// What only Windows has beyond the names every platform opens alike
// (platform_contract_test.cpp): names relative to the current directory of
// the current drive.
TEST_F(Win32PlatformTest, OpensDosNames) {
  MakeDirectory("Area\\Sub");
  MakeFile("Area\\Sub\\file.dat", "deep");
  MakeFile("top.dat", "top");
  std::string bytes;
  struct Named {
    const char* name;
    const char* bytes;  // which of the two files it names
  } const named[] = {
      {"TOP.DAT", "top"},
      {"area/sub/../sub/./file.dat", "deep"},
      {"Area\\Sub\\..\\..\\TOP.DAT", "top"},
  };
  for (const Named& n : named) {
    SCOPED_TRACE(n.name);
    bytes.clear();
    EXPECT_EQ(ReadWhole(n.name, &bytes), kNoError);
    EXPECT_EQ(bytes, n.bytes);
  }
  fs::current_path(root_ / "Area" / "Sub");
  EXPECT_EQ(ReadWhole("..\\..\\top.dat", &bytes), kNoError);
  EXPECT_EQ(bytes, "top");
  EXPECT_EQ(ReadWhole("file.dat", &bytes), kNoError);
  EXPECT_EQ(bytes, "deep");
}

TEST_F(Win32PlatformTest, ErrorNumbersOfRealFailures) {
  MakeDirectory("dir");
  MakeFile("held.dat", "x");
  HANDLE held = HoldFile("held.dat", GENERIC_READ, 0);  // denies everything to others
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  struct Case {
    const char* name;
    DosError expected;
    DWORD cause;
  } const cases[] = {
      {"missing.dat", kFileNotFound, ERROR_FILE_NOT_FOUND},
      {"nodir\\missing.dat", kPathNotFound, ERROR_PATH_NOT_FOUND},
      {"M:\\file.dat", kPathNotFound, ERROR_PATH_NOT_FOUND},
      {"dir", kAccessDenied, ERROR_ACCESS_DENIED},
      {"held.dat", kSharingViolation, ERROR_SHARING_VIOLATION},
      {"Q:\\file.dat", kPathNotFound, 0},     // a drive mapped to nothing
      {"a:b.dat", kPathNotFound, 0},          // so is A:
      {"file.dat:stream", kFileNotFound, 0},  // no stream inside a file
      {"nul\\x.dat", kPathNotFound, ERROR_PATH_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FileId file;
    const DosError error = platform_.OpenRead(c.name, &file);
    EXPECT_EQ(error.number(), c.expected.number());
    EXPECT_EQ(error.cause(), static_cast<int>(c.cause));
  }
  EXPECT_EQ(platform_.Delete("held.dat"), kSharingViolation);
  EXPECT_EQ(platform_.Delete("missing.dat"), kFileNotFound);
  EXPECT_EQ(platform_.Delete("nodir\\missing.dat"), kPathNotFound);
  EXPECT_EQ(WriteWhole("nodir\\12.HDR", "x"), kPathNotFound);
  EXPECT_EQ(WriteWhole("12.HDR:stream", "x"), kBadFileName);
  CloseHandle(held);
  EXPECT_FALSE(
      platform_.DescribeError(Win32Error(ERROR_FILE_NOT_FOUND, FileAction::kReading)).empty());
  EXPECT_EQ(platform_.DescribeError(kFileNotFound), "");
}

TEST_F(Win32PlatformTest, HostFilesAreSharedWithEveryOtherProgram) {
  MakeFile("busy.dat", "busy");
  // The BBS has the file open for writing.
  HANDLE bbs = HoldFile("busy.dat", GENERIC_READ | GENERIC_WRITE,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  ASSERT_NE(bbs, INVALID_HANDLE_VALUE);
  FileId file;
  ASSERT_EQ(platform_.OpenRead("BUSY.DAT", &file), kNoError);
  // While we read it, the BBS may still open it for writing, and delete it.
  HANDLE writer = HoldFile("busy.dat", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE);
  EXPECT_NE(writer, INVALID_HANDLE_VALUE);
  CloseHandle(writer);
  CloseHandle(bbs);
  EXPECT_TRUE(DeleteFileW((root_ / "busy.dat").wstring().c_str())) << GetLastError();
  platform_.Close(file);
}

TEST_F(Win32PlatformTest, HeaderReplacesItsCaseVariantUnderTheNameAsGiven) {
  MakeFile("12.hdr", "old header, longer than the new one");
  ASSERT_EQ(WriteWhole("12.HDR", "new"), kNoError);
  EXPECT_EQ(Listing(), std::vector<std::string>{"12.HDR"});
  EXPECT_EQ(Contents("12.HDR"), "new");
  // Held by a program that shares no deletion: refused, and kept.
  HANDLE viewer = HoldFile("12.HDR", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE);
  ASSERT_NE(viewer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(WriteWhole("12.hdr", "newer"), kSharingViolation);
  CloseHandle(viewer);
  EXPECT_EQ(Contents("12.HDR"), "new");
}

TEST_F(Win32PlatformTest, LocateGivesTheWindowsPath) {
  const std::string root = Cp437FromWide(root_.wstring());
  EXPECT_EQ(platform_.Locate("D:\\BBS\\MAKEWILD.DAT").path, root + "\\BBS\\MAKEWILD.DAT");
  EXPECT_EQ(platform_.Locate("x\\..\\y.dat").path, root + "\\y.dat");
  const NameLocation unmapped = platform_.Locate("Q:\\BBS\\MAKEWILD.DAT");
  EXPECT_EQ(unmapped.unmappedDrive, 'Q');
  EXPECT_EQ(platform_.Locate("D:\\x").unmappedDrive, 0);
}

TEST_F(Win32PlatformTest, EnvironmentInCodePage437) {
  SetEnvironmentVariableW(L"KORVIDEN_TEST_VALUE", L"M\u00e4rz \u20ac");
  EXPECT_EQ(platform_.GetEnvironment("KORVIDEN_TEST_VALUE"), "M\x84rz ?");
  SetEnvironmentVariableW(L"KORVIDEN_TEST_VALUE", L"");
  EXPECT_EQ(platform_.GetEnvironment("KORVIDEN_TEST_VALUE"), "");
  SetEnvironmentVariableW(L"KORVIDEN_TEST_VALUE", nullptr);
  EXPECT_EQ(platform_.GetEnvironment("KORVIDEN_TEST_VALUE"), std::nullopt);
}

TEST_F(Win32PlatformTest, SleepsUntilTheDeadlineOrAControlEvent) {
  uint64_t start = platform_.MonotonicMs();
  platform_.SleepUntil(start + 120);
  EXPECT_GE(platform_.MonotonicMs(), start + 120);
  EXPECT_EQ(platform_.PendingSignal(), 0);
  NoteControlSignal(SIGINT);
  NoteControlSignal(SIGTERM);  // the first one counts
  start = platform_.MonotonicMs();
  platform_.SleepUntil(start + 10000);
  EXPECT_LT(platform_.MonotonicMs(), start + 1000);
  EXPECT_EQ(platform_.PendingSignal(), SIGINT);
  ForgetControlSignal();
}

// The crash handlers give the console back and let the crash end the
// process as before: the same status, no hang. (Not a stack overflow: wine
// ends such a process with status 0 after its debugger has shown it.)
TEST(Win32Crash, EndsTheProcessAsWithoutTheHandlers) {
  ASSERT_FALSE(crashed);
  struct Case {
    const wchar_t* how;
    DWORD status;
  } const cases[] = {
      {L"fault", static_cast<DWORD>(EXCEPTION_ACCESS_VIOLATION)},
      {L"abort", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8FromWide(c.how));
    const std::optional<DWORD> status = test_support::RunCrashingChild(c.how);
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, c.status);
  }
}

TEST(Win32FreeMemory, IsMeasuredAndCapped) {
  Win32Host host;
  const MemoryFigures figures = host.MeasureMemory();
  ASSERT_TRUE(figures.available.has_value());
  EXPECT_GT(*figures.available, 0);
  ASSERT_TRUE(figures.addressSpaceLimit.has_value());
  EXPECT_GT(*figures.addressSpaceLimit, figures.addressSpaceUsed);
  const int64_t free = Platform(host).FreeMemory();
  EXPECT_GT(free, 0);
  EXPECT_LE(free, kFreeMemoryCap);
}

}  // namespace
}  // namespace korviden
