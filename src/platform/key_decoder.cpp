#include "platform/key_decoder.h"

#include <utility>

namespace korviden {

namespace {

constexpr uint8_t kEsc = 27;

// Longer sequences than this are not keys; what has come is taken as one
// unknown key, so that a stream of garbage cannot hold the keyboard up.
constexpr size_t kLongestSequence = 32;

Key Character(uint8_t code) {
  return Key{false, code};
}
Key Extended(uint8_t scan) {
  return Key{true, scan};
}

// The final byte of ESC [ ... or ESC O ... that names a cursor or editing
// key; modifiers (ESC [ 1 ; 5 A) do not change the key.
uint8_t ScanOfFinal(uint8_t final) {
  switch (final) {
    case 'A':
      return kScanUp;
    case 'B':
      return kScanDown;
    case 'C':
      return kScanRight;
    case 'D':
      return kScanLeft;
    case 'H':
      return kScanHome;
    case 'F':
      return kScanEnd;
    case 'Z':
      return kScanShiftTab;
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return static_cast<uint8_t>(kScanF1 + (final - 'P'));
    default:
      return kScanUnknown;
  }
}

// ESC [ n ~ : the VT220 numbering of editing and function keys.
uint8_t ScanOfTildeNumber(int n) {
  switch (n) {
    case 1:
    case 7:
      return kScanHome;
    case 2:
      return kScanInsert;
    case 3:
      return kScanDelete;
    case 4:
    case 8:
      return kScanEnd;
    case 5:
      return kScanPageUp;
    case 6:
      return kScanPageDown;
    case 23:
      return kScanF11;
    case 24:
      return kScanF12;
    default:
      break;
  }
  if (n >= 11 && n <= 15) return static_cast<uint8_t>(kScanF1 + (n - 11));
  if (n >= 17 && n <= 21) return static_cast<uint8_t>(kScanF1 + 5 + (n - 17));
  return kScanUnknown;
}

// The first number among the parameter bytes, or -1 when they start with
// something else.
int FirstNumber(std::string_view parameters) {
  int n = -1;
  for (char c : parameters) {
    if (c < '0' || c > '9') break;
    n = (n < 0 ? 0 : n * 10) + (c - '0');
    if (n > 9999) return -1;
  }
  return n;
}

bool IsFinalByte(uint8_t c) {
  return c >= 0x40 && c <= 0x7E;
}

bool IsPrintable(uint8_t c) {
  return c >= 0x20 && c <= 0x7E;
}

// The scan code the PC keyboard gives Alt with this character: the letters
// by their place on the keyboard's rows, the top row's digits, "-" and "=".
uint8_t AltScanOf(uint8_t c) {
  struct Row {
    std::string_view keys;
    uint8_t firstScan;
  };
  static constexpr Row kRows[] = {
      {"QWERTYUIOP", 16}, {"ASDFGHJKL", 30}, {"ZXCVBNM", 44}, {"1234567890-=", 120}};
  const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : static_cast<char>(c);
  for (const Row& row : kRows) {
    const size_t at = row.keys.find(upper);
    if (at != std::string_view::npos) return static_cast<uint8_t>(row.firstScan + at);
  }
  return kScanUnknown;
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, uint64_t nowMs) {
  if (bytes.empty()) return;
  if (!bytes_.empty() && nowMs >= lastFeedMs_ + kEscapeWindowMs) gaps_.push_back(bytes_.size());
  bytes_.append(bytes);
  lastFeedMs_ = nowMs;
}

void KeyDecoder::Clear() {
  bytes_.clear();
  gaps_.clear();
}

std::optional<Key> KeyDecoder::Take(uint64_t nowMs) {
  if (bytes_.empty()) return std::nullopt;
  const uint8_t first = static_cast<uint8_t>(bytes_[0]);
  if (first != kEsc) return Consume(1, Character(first));
  // A sequence never runs across a gap, so what lies before one is whole.
  const size_t end = gaps_.empty() ? bytes_.size() : gaps_.front();
  const bool complete = !gaps_.empty() || nowMs >= DecideBy();
  if (end == 1) {
    if (!complete) return std::nullopt;
    return Consume(1, Character(kEsc));
  }
  switch (bytes_[1]) {
    case '[':
      return TakeSequence(end, complete, true);
    case 'O':
      return TakeSequence(end, complete, false);
    default:
      break;
  }
  // A terminal sends Alt with a character as ESC and that character at once.
  const uint8_t second = static_cast<uint8_t>(bytes_[1]);
  if (IsPrintable(second)) return Consume(2, Extended(AltScanOf(second)));
  return Consume(1, Character(kEsc));  // ESC, then that byte as a key of its own
}

// ESC [ parameters final, or ESC O parameters final. The Linux console
// sends its F1 to F5 as ESC [ [ A to ESC [ [ E.
std::optional<Key> KeyDecoder::TakeSequence(size_t end, bool complete, bool controlSequence) {
  size_t start = 2;
  if (controlSequence && end > 2 && bytes_[2] == '[') start = 3;
  const uint8_t lowestParameter = controlSequence && start == 2 ? 0x20 : 0x30;
  for (size_t i = start; i < end; ++i) {
    if (i == kLongestSequence) return Consume(i, Extended(kScanUnknown));
    const uint8_t c = static_cast<uint8_t>(bytes_[i]);
    if (IsFinalByte(c)) return Consume(i + 1, Extended(ScanOf(start, i)));
    // A byte that cannot stand inside a sequence ends it before itself.
    if (c < lowestParameter || c > 0x3F || start == 3) {
      return Consume(i, Extended(kScanUnknown));
    }
  }
  if (!complete) return std::nullopt;
  return Consume(end, Extended(kScanUnknown));
}

uint8_t KeyDecoder::ScanOf(size_t start, size_t finalAt) const {
  const uint8_t final = static_cast<uint8_t>(bytes_[finalAt]);
  if (start == 3) {
    return final >= 'A' && final <= 'E' ? static_cast<uint8_t>(kScanF1 + (final - 'A'))
                                        : kScanUnknown;
  }
  if (final == '~') {
    return ScanOfTildeNumber(FirstNumber(std::string_view(bytes_).substr(start, finalAt - start)));
  }
  return ScanOfFinal(final);
}

Key KeyDecoder::Consume(size_t count, Key key) {
  bytes_.erase(0, count);
  std::vector<size_t> left;
  for (size_t gap : gaps_) {
    if (gap > count) left.push_back(gap - count);
  }
  gaps_ = std::move(left);
  return key;
}

}  // namespace korviden
