// The abort key and the signals, in whole runs with a simulated clock and
// keyboard: when ESC takes effect, what it leaves behind, and where it does
// not count.
#include "run/abort_check.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "fixtures.h"
#include "run/run_sequence.h"

namespace korviden {
namespace {

using sample_bbs::Bbs;
using sample_bbs::File;

constexpr uint64_t kStart = 1000;  // the fake clock's start
constexpr uint8_t kEsc = 27;

// A BBS with `records` files in two areas, so that a scan takes `records`
// clock steps.
Bbs LongBbs(int records) {
  Bbs bbs;
  bbs.areaNames = {"One", "Two"};
  for (int i = 0; i < records; ++i) {
    File f;
    f.name = "F" + std::to_string(i) + ".ZIP";
    f.area = static_cast<int16_t>(1 + i % 2);
    f.size = 100;
    f.description = "A file";
    bbs.files.push_back(f);
  }
  return bbs;
}

// The time of the last write to standard output.
uint64_t LastWriteTime(const FakePlatform& platform) {
  return platform.StdoutTimes().empty() ? 0 : platform.StdoutTimes().back().first;
}

TEST(AbortCheck, EscBehindOtherKeysTakesOneSecondPerKey) {
  FakePlatform platform;
  InstallBbs(platform, LongBbs(8000));
  platform.SetClockStep(8);  // the clock is read every 8 steps: about a millisecond per record
  platform.TypeKey(kStart, 'x');
  platform.TypeKey(kStart, 'y');
  platform.TypeKey(kStart, kEsc);
  const int status = RunProgram(platform, "PELLMORE -Q");
  EXPECT_EQ(status, 2);
  // Checks at one, two and three seconds take x, y and then ESC.
  EXPECT_NEAR(static_cast<double>(LastWriteTime(platform) - kStart), 3000, 20);
  EXPECT_EQ(platform.Stdout().substr(platform.Stdout().size() - 31),
            "Processing, please wait... \r\n\r\n");
  EXPECT_EQ(platform.OpenFileCount(), 0u);
}

TEST(AbortCheck, ExtendedKeysAndOtherKeysNeverAbort) {
  FakePlatform platform;
  InstallBbs(platform, LongBbs(5000));
  platform.SetClockStep(8);
  platform.TypeKey(kStart, 'H', true);   // an arrow key
  platform.TypeKey(kStart, kEsc, true);  // an extended key whose code happens to be 27
  platform.TypeKey(kStart, 'q');
  EXPECT_EQ(RunProgram(platform, "PELLMORE -Q"), 0);
  EXPECT_TRUE(platform.FileExists("1.HDR"));
  EXPECT_FALSE(platform.KeyWaiting()) << "three checks took the three keys";
}

TEST(AbortCheck, AbortInScreenModeLeavesAClearedScreenWithTheCursor) {
  FakePlatform platform;
  InstallBbs(platform, LongBbs(3000));
  platform.SetClockStep(8);
  platform.TypeKey(kStart, kEsc);
  EXPECT_EQ(RunProgram(platform, "PELLMORE"), 2);
  const ScreenImage& shown = platform.LastPresented();
  for (const ScreenCell& cell : shown.cells) ASSERT_EQ(cell, (ScreenCell{' ', 7, 0}));
  EXPECT_TRUE(shown.cursorVisible);
  EXPECT_GE(platform.RestoreCount(), 1);
  EXPECT_EQ(platform.OpenFileCount(), 0u);
}

TEST(AbortCheck, EscDuringTheCountdownIsAnOrdinaryKey) {
  FakePlatform platform;
  InstallBbs(platform, LongBbs(10));
  // The run itself takes no time; the countdown starts at once.
  platform.TypeKey(kStart + 1500, kEsc);
  EXPECT_EQ(RunProgram(platform, "PELLMORE"), 0);
  // Ended after the second second instead of six.
  EXPECT_NEAR(static_cast<double>(platform.Now() - kStart), 2 * 988.7, 3);
}

TEST(AbortCheck, EscDuringTheAccessErrorPauseHasNoEffect) {
  FakePlatform platform;
  Bbs bbs = LongBbs(10);
  InstallBbs(platform, bbs);
  platform.RemoveFile(bbs.fileDbDirectory + "ALLFILES.DAT");
  platform.TypeKey(kStart + 3000, kEsc);
  EXPECT_EQ(RunProgram(platform, "PELLMORE -Q"), 1);
  EXPECT_EQ(platform.Stdout().find("\r\n\r\n"), std::string::npos);
}

TEST(AbortCheck, EscDuringTheErrorPauseAbortsWhenThePauseIsOver) {
  struct Case {
    const char* tail;
    bool quiet;
  };
  for (const Case& c : {Case{"missing -q", true}, Case{"x y z", false}}) {
    FakePlatform platform;
    platform.TypeKey(kStart + 3000, kEsc);
    EXPECT_EQ(RunProgram(platform, c.tail), 2) << c.tail;
    const std::string& out = platform.Stdout();
    const std::string ending = c.quiet ? "<<\r\n\r\n\r\n" : "<<\r\n";
    EXPECT_EQ(out.substr(out.size() - ending.size()), ending) << c.tail;
    // The abort happens after the whole pause.
    EXPECT_GE(platform.Now() - kStart, 9880u) << c.tail;
    if (!c.quiet) {
      EXPECT_TRUE(platform.LastPresented().cursorVisible) << c.tail;
    }
  }
}

// ESC or a signal while a header is written, the last one too: the header
// in the making goes, the old one of its area stays as it was, and the run
// ends by the signal.
TEST(AbortCheck, EndingWhileAHeaderIsWrittenKeepsTheOldHeader) {
  for (const int area : {2, 3}) {
    for (const int signal : {0, SIGTERM}) {
      SCOPED_TRACE(std::string(signal == 0 ? "ESC" : "SIGTERM") + " at area " +
                   std::to_string(area) + "'s header");
      const std::string header = std::to_string(area) + ".HDR";
      const std::string temporary = std::to_string(area) + ".HD$";
      FakePlatform platform;
      Bbs bbs = LongBbs(10);
      bbs.areaNames.push_back("Three");
      bbs.files[2].area = 3;
      InstallBbs(platform, bbs);
      platform.AddFile(header, "old header");
      bool ended = false;
      platform.OnClock([&](FakePlatform& p) {
        // Once the new header holds a line, a second passes and the ending comes.
        if (!ended && p.FileBytes(temporary).size() >= 81) {
          ended = true;
          p.AdvanceClock(2000);
          if (signal == 0) p.TypeKey(p.Now(), kEsc);
          if (signal != 0) p.SendSignal(p.Now(), signal);
        }
      });
      int died = 0;
      try {
        EXPECT_EQ(RunProgram(platform, "PELLMORE -Q"), 2);
      } catch (const FakeSignalDeath& death) {
        died = death.signal;
      }
      EXPECT_TRUE(ended);
      EXPECT_EQ(died, signal);
      if (area == 3) {
        EXPECT_EQ(platform.FileBytes("2.HDR").size(), 16u * 81u);
      }
      EXPECT_EQ(platform.FileBytes("1.HDR").size(), 16u * 81u);
      EXPECT_EQ(platform.FileBytes(header), "old header");
      EXPECT_FALSE(platform.FileExists(temporary));
      if (area == 2) {
        EXPECT_FALSE(platform.FileExists("3.HDR"));
      }
      EXPECT_EQ(platform.OpenFileCount(), 0u);
    }
  }
}

TEST(AbortCheck, SignalsEndTheRunWithTheSameCleanupAndDieByTheSignal) {
  struct Case {
    const char* what;
    const char* tail;
    uint64_t at;
    int signal;
  };
  const Case cases[] = {
      {"during the scan", "PELLMORE", kStart + 500, SIGINT},
      {"during the countdown", "PELLMORE", kStart + 8500 + 2500, SIGTERM},
#ifdef SIGHUP
      {"during the error pause", "x y z", kStart + 4000, SIGHUP},
#else  // Windows has no hang-up
      {"during the error pause", "x y z", kStart + 4000, SIGINT},
#endif
  };
  for (const Case& c : cases) {
    FakePlatform platform;
    InstallBbs(platform, LongBbs(c.at < kStart + 1000 ? 3000 : 10));
    if (c.at < kStart + 1000) platform.SetClockStep(8);
    if (c.at > kStart + 8000) platform.AdvanceClock(8500);
    platform.SendSignal(c.at, c.signal);
    int died = 0;
    try {
      RunProgram(platform, c.tail);
    } catch (const FakeSignalDeath& death) {
      died = death.signal;
    }
    EXPECT_EQ(died, c.signal) << c.what;
    EXPECT_LT(platform.Now() - c.at, 100u) << c.what << ": promptly";
    EXPECT_GE(platform.RestoreCount(), 1) << c.what;
    EXPECT_EQ(platform.OpenFileCount(), 0u) << c.what;
    if (std::string(c.tail) == "PELLMORE") {
      EXPECT_TRUE(platform.LastPresented().cursorVisible) << c.what;
    }
  }
}

}  // namespace
}  // namespace korviden
