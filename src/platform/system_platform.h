// What the platforms of real systems share above their bindings: the
// keyboard and the screen taken from one text device (the POSIX terminal,
// the Windows console), opened at its first use, and sleeping in short
// steps so that a signal or a control event cuts a sleep short.
//
// A system's platform derives from SystemPlatform and gives the device and
// the wait; everything else of the Platform it gives itself.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/platform.h"

namespace korviden {

/// The keyboard and the text screen of one system.
class TextDevice {
 public:
  virtual ~TextDevice() = default;

  /// True when there is a screen that can be painted.
  virtual bool CanPaint() const = 0;
  /// True when a key is waiting; nothing is taken.
  virtual bool KeyWaiting() = 0;
  /// Takes one waiting key, an extended key whole.
  virtual std::optional<Key> TakeKey() = 0;
  /// Discards every waiting key.
  virtual void FlushKeyboard() = 0;
  /// Brings the screen up to date with `image`.
  virtual void Present(const ScreenImage& image) = 0;
  /// Hands the device back as it was found. Safe to call again; a later
  /// call of any other function takes it once more.
  virtual void Restore() = 0;
};

class SystemPlatform : public Platform {
 public:
  void SleepUntil(uint64_t deadline) override;

  bool KeyWaiting() override;
  std::optional<Key> TakeKey() override;
  void FlushKeyboard() override;
  bool HasTerminal() override;
  void PresentScreen(const ScreenImage& image) override;
  /// A device never opened has nothing to restore.
  void RestoreTerminal() override;

 protected:
  /// Opens the system's text device; called once, at its first use.
  virtual std::unique_ptr<TextDevice> OpenTextDevice() = 0;
  /// Waits up to `ms` milliseconds, or less when a signal arrives.
  virtual void WaitAtMost(uint64_t ms) = 0;

  /// The device once opened, else null.
  TextDevice* OpenedDevice() const { return device_.get(); }

 private:
  TextDevice& Device();

  std::unique_ptr<TextDevice> device_;
};

}  // namespace korviden
