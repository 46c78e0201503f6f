// Turns the bytes a terminal sends into keys, the way the PC keyboard
// delivers them: single characters, and extended keys (arrows, function
// keys and the like) taken whole and never mistaken for ESC.
//
// ESC [ ... final byte and ESC O x are extended keys. An ESC that no further
// byte follows within kEscapeWindowMs is the ESC key. An ESC followed within
// that time by a printable character is Alt with that character, an extended
// key carrying the PC's Alt scan code (Alt+X is 45; 0 for a character the PC
// has no Alt key for). An ESC followed by any other byte is ESC and then that
// byte (so an ESC typed ahead of other keys is never lost). Time comes from
// the caller, so the decoder is pure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace korviden {

/// How long the bytes of one key sequence may lie apart.
inline constexpr uint64_t kEscapeWindowMs = 25;

/// The PC scan codes that extended keys carry in Key::code; 0 for a key
/// sequence the decoder does not know.
inline constexpr uint8_t kScanUnknown = 0;
inline constexpr uint8_t kScanShiftTab = 15;
inline constexpr uint8_t kScanF1 = 59;  ///< F1 to F10 are 59 to 68
inline constexpr uint8_t kScanHome = 71;
inline constexpr uint8_t kScanUp = 72;
inline constexpr uint8_t kScanPageUp = 73;
inline constexpr uint8_t kScanLeft = 75;
inline constexpr uint8_t kScanRight = 77;
inline constexpr uint8_t kScanEnd = 79;
inline constexpr uint8_t kScanDown = 80;
inline constexpr uint8_t kScanPageDown = 81;
inline constexpr uint8_t kScanInsert = 82;
inline constexpr uint8_t kScanDelete = 83;
inline constexpr uint8_t kScanF11 = 133;
inline constexpr uint8_t kScanF12 = 134;

class KeyDecoder {
 public:
  /// Adds bytes that arrived at `nowMs`.
  void Feed(std::string_view bytes, uint64_t nowMs);

  /// True when bytes wait; they always make at least one key.
  bool HasBytes() const { return !bytes_.empty(); }

  /// Takes the first key when it can be told at `nowMs`; nothing when no
  /// byte waits or the bytes so far may still grow into a longer key.
  std::optional<Key> Take(uint64_t nowMs);

  /// When Take gave nothing with bytes waiting: the time by which the
  /// waiting bytes make a key on their own.
  uint64_t DecideBy() const { return lastFeedMs_ + kEscapeWindowMs; }

  /// Discards every waiting byte.
  void Clear();

 private:
  std::optional<Key> TakeSequence(size_t end, bool complete, bool controlSequence);
  uint8_t ScanOf(size_t start, size_t finalAt) const;
  Key Consume(size_t count, Key key);

  std::string bytes_;
  /// Offsets into bytes_ where a gap longer than the window lies: no key
  /// sequence runs across one.
  std::vector<size_t> gaps_;
  uint64_t lastFeedMs_ = 0;
};

}  // namespace korviden
