// GoogleTest's main for every test binary, with one guard more: a test that
// ends the process through exit() (its own or that of the code under test)
// ends GoogleTest's run before the failures it recorded are reported, with
// the status exit() was given. Such an ending is made status 1 here, so a
// binary passes only when its run came to its end.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

bool runFinished = false;

unsigned long ProcessId() {
#ifdef _WIN32
  return GetCurrentProcessId();
#else
  return static_cast<unsigned long>(getpid());
#endif
}

// Children forked by a test (a death test's among them) end as they please.
unsigned long testProcess = 0;

void FailAnEarlyExit() {
  if (runFinished || ProcessId() != testProcess) return;
  std::fputs("FAILED: the test process ended through exit() before its tests had run\n", stderr);
  std::fflush(stderr);
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // A death test run again in a process of its own may well end by exit().
  bool deathTestChild = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strncmp(argv[i], "--gtest_internal_run_death_test", 31) == 0) deathTestChild = true;
  }
  testing::InitGoogleTest(&argc, argv);
  if (!deathTestChild) {
    testProcess = ProcessId();
    std::atexit(FailAnEarlyExit);
  }
  const int status = RUN_ALL_TESTS();
  runFinished = true;
  return status;
}
