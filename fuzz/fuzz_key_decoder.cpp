// The key decoder over a stream of arrivals and takes: arbitrary bytes,
// whole extended keys, keys cut in two with a pause between the pieces,
// takes at chosen times and as the terminal makes them (waiting for the rest
// of a sequence until DecideBy), and clears. Every key is compared with a
// model that keeps each waiting byte with whether a pause came before it and
// reads keys off the front by the documented grammar; a whole key fed to an
// empty decoder must give the key the table names for it.
//
// The input is a list of operations, each an operation byte and its
// arguments; times advance by the delay bytes, in milliseconds:
//   0 delay length bytes...      bytes arrive (length % 48 of them)
//   1 delay index                a whole key of the table arrives
//   2 delay index cut pause      a key of the table arrives in two pieces
//   3 delay                      one Take
//   4 delay                      one key taken as the terminal takes it
//   5 delay                      every waiting key taken so
//   6                            Clear
// At the end every waiting key is taken, long after the last arrival.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "platform/key_decoder.h"

namespace {

using korviden::Key;
using korviden::KeyDecoder;

constexpr uint8_t kEsc = 27;
constexpr uint64_t kWindow = korviden::kEscapeWindowMs;

// PC scan codes of the extended keys.
constexpr uint8_t kUnknown = 0, kShiftTab = 15, kF1 = 59, kHome = 71, kUp = 72, kPageUp = 73,
                  kLeft = 75, kRight = 77, kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82,
                  kDelete = 83, kF11 = 133, kF12 = 134;

struct WholeKey {
  std::string_view bytes;
  bool extended;
  uint8_t code;
};

// What terminals send for the keys, and the key each stands for.
constexpr WholeKey kWholeKeys[] = {
    {"\x1b[A", true, kUp},
    {"\x1b[B", true, kDown},
    {"\x1b[C", true, kRight},
    {"\x1b[D", true, kLeft},
    {"\x1bOA", true, kUp},
    {"\x1bOD", true, kLeft},
    {"\x1b[H", true, kHome},
    {"\x1b[F", true, kEnd},
    {"\x1bOH", true, kHome},
    {"\x1bOF", true, kEnd},
    {"\x1b[1~", true, kHome},
    {"\x1b[2~", true, kInsert},
    {"\x1b[3~", true, kDelete},
    {"\x1b[4~", true, kEnd},
    {"\x1b[5~", true, kPageUp},
    {"\x1b[6~", true, kPageDown},
    {"\x1b[7~", true, kHome},
    {"\x1b[8~", true, kEnd},
    {"\x1bOP", true, kF1},
    {"\x1bOQ", true, kF1 + 1},
    {"\x1bOR", true, kF1 + 2},
    {"\x1bOS", true, kF1 + 3},
    {"\x1b[11~", true, kF1},
    {"\x1b[15~", true, kF1 + 4},
    {"\x1b[17~", true, kF1 + 5},
    {"\x1b[21~", true, kF1 + 9},
    {"\x1b[23~", true, kF11},
    {"\x1b[24~", true, kF12},
    {"\x1b[[A", true, kF1},
    {"\x1b[[E", true, kF1 + 4},
    {"\x1b[Z", true, kShiftTab},
    {"\x1b[1;5A", true, kUp},
    {"\x1b[1;2P", true, kF1},
    {"\x1b[15;5~", true, kF1 + 4},
    {"\x1b[3;2~", true, kDelete},
    {"\x1b[?1;2c", true, kUnknown},
    {"\x1b[200~", true, kUnknown},
    {"\x1b", false, kEsc},
    {"\x1bx", true, 45},
    {"\x1bQ", true, 16},
    {"\x1b=", true, 131},
    {"\x1b~", true, kUnknown},
    {"\r", false, 13},
    {"a", false, 'a'},
    {"\x7f", false, 127},
};

// The documented grammar, read off a queue of bytes that each remember
// whether a pause of the window or longer came before them.
class Model {
 public:
  void Feed(std::string_view bytes, uint64_t now) {
    if (bytes.empty()) return;
    bool pause = !pending_.empty() && now >= lastArrival_ + kWindow;
    for (const char c : bytes) {
      pending_.push_back({static_cast<uint8_t>(c), pause});
      pause = false;
    }
    lastArrival_ = now;
  }

  void Clear() { pending_.clear(); }
  bool Empty() const { return pending_.empty(); }
  uint64_t DecidedAt() const { return lastArrival_ + kWindow; }

  std::optional<Key> Take(uint64_t now) {
    if (pending_.empty()) return std::nullopt;
    if (At(0) != kEsc) return Pop(1, Key{false, At(0)});
    size_t together = 1;  // the bytes up to the first pause after the ESC
    while (together < pending_.size() && !pending_[together].pauseBefore) ++together;
    const bool settled = together < pending_.size() || now >= DecidedAt();
    if (together == 1) {
      if (!settled) return std::nullopt;
      return Pop(1, Key{false, kEsc});
    }
    if (At(1) != '[' && At(1) != 'O') {
      if (At(1) >= 0x20 && At(1) <= 0x7E) return Pop(2, Key{true, AltScan(At(1))});
      return Pop(1, Key{false, kEsc});
    }

    const bool linuxConsole = At(1) == '[' && together > 2 && At(2) == '[';
    const size_t body = linuxConsole ? 3 : 2;
    const uint8_t lowest = At(1) == '[' ? 0x20 : 0x30;
    size_t j = body;
    while (j < together && j < 32 && !linuxConsole && At(j) >= lowest && At(j) <= 0x3F) ++j;
    if (j == 32 && together > 32) return Pop(32, Key{true, kUnknown});
    if (j < together) {
      const uint8_t c = At(j);
      if (c < 0x40 || c > 0x7E) return Pop(j, Key{true, kUnknown});
      return Pop(j + 1, Key{true, Scan(linuxConsole, body, j)});
    }
    if (!settled) return std::nullopt;
    return Pop(together, Key{true, kUnknown});
  }

 private:
  struct Byte {
    uint8_t value;
    bool pauseBefore;
  };

  uint8_t At(size_t i) const { return pending_[i].value; }

  // The PC's scan codes for Alt with a letter (A to Z), a digit or "-" and "=".
  static uint8_t AltScan(uint8_t c) {
    static constexpr uint8_t kByLetter[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    if (c >= 'A' && c <= 'Z') return kByLetter[c - 'A'];
    if (c >= 'a' && c <= 'z') return kByLetter[c - 'a'];
    if (c >= '1' && c <= '9') return static_cast<uint8_t>(120 + c - '1');
    if (c == '0') return 129;
    if (c == '-') return 130;
    if (c == '=') return 131;
    return kUnknown;
  }

  Key Pop(size_t count, Key key) {
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<ptrdiff_t>(count));
    return key;
  }

  uint8_t Scan(bool linuxConsole, size_t body, size_t final) const {
    const uint8_t c = At(final);
    if (linuxConsole) return c >= 'A' && c <= 'E' ? static_cast<uint8_t>(kF1 + c - 'A') : kUnknown;
    if (c == '~') return TildeScan(body, final);
    switch (c) {
      case 'A':
        return kUp;
      case 'B':
        return kDown;
      case 'C':
        return kRight;
      case 'D':
        return kLeft;
      case 'H':
        return kHome;
      case 'F':
        return kEnd;
      case 'Z':
        return kShiftTab;
      case 'P':
      case 'Q':
      case 'R':
      case 'S':
        return static_cast<uint8_t>(kF1 + c - 'P');
      default:
        return kUnknown;
    }
  }

  // The number that leads the parameters names the key.
  uint8_t TildeScan(size_t body, size_t final) const {
    if (body == final || At(body) < '0' || At(body) > '9') return kUnknown;
    std::string digits;  // without leading zeros
    for (size_t i = body; i < final && At(i) >= '0' && At(i) <= '9'; ++i) {
      if (!digits.empty() || At(i) != '0') digits += static_cast<char>(At(i));
    }
    if (digits.size() > 4) return kUnknown;
    const int n = digits.empty() ? 0 : std::stoi(digits);
    static constexpr uint8_t kByNumber[25] = {
        kUnknown, kHome,    kInsert, kDelete, kEnd,     kPageUp, kPageDown, kHome,    kEnd,
        kUnknown, kUnknown, kF1,     kF1 + 1, kF1 + 2,  kF1 + 3, kF1 + 4,   kUnknown, kF1 + 5,
        kF1 + 6,  kF1 + 7,  kF1 + 8, kF1 + 9, kUnknown, kF11,    kF12};
    return n < 25 ? kByNumber[n] : kUnknown;
  }

  std::deque<Byte> pending_;
  uint64_t lastArrival_ = 0;
};

struct Run {
  KeyDecoder decoder;
  Model model;
  uint64_t now = 0;

  void Feed(std::string_view bytes) {
    decoder.Feed(bytes, now);
    model.Feed(bytes, now);
  }

  std::optional<Key> Take() {
    const std::optional<Key> key = decoder.Take(now);
    const std::optional<Key> expected = model.Take(now);
    FUZZ_CHECK(key.has_value() == expected.has_value());
    if (key) {
      FUZZ_CHECK(key->extended == expected->extended);
      FUZZ_CHECK(key->code == expected->code);
    } else if (decoder.HasBytes()) {
      // The terminal waits this long for the rest: it must lie ahead.
      FUZZ_CHECK(decoder.DecideBy() > now);
      FUZZ_CHECK(decoder.DecideBy() == model.DecidedAt());
    }
    FUZZ_CHECK(decoder.HasBytes() == !model.Empty());
    return key;
  }

  // As Terminal::TakeKey: bytes that may still grow into a key are waited
  // for until DecideBy, and then they make a key on their own.
  std::optional<Key> TakeWaiting() {
    if (std::optional<Key> key = Take()) return key;
    if (!decoder.HasBytes()) return std::nullopt;
    now = decoder.DecideBy();
    const std::optional<Key> key = Take();
    FUZZ_CHECK(key.has_value());
    return key;
  }

  void TakeAllWaiting() {
    size_t keys = 0;
    while (TakeWaiting()) FUZZ_CHECK(++keys <= 1 << 16);
    FUZZ_CHECK(!decoder.HasBytes());
  }

  void FeedWholeKey(const WholeKey& whole) {
    const bool alone = !decoder.HasBytes();
    Feed(whole.bytes);
    if (!alone) return;
    const std::optional<Key> key = TakeWaiting();
    FUZZ_CHECK(key.has_value());
    FUZZ_CHECK(key->extended == whole.extended);
    FUZZ_CHECK(key->code == whole.code);
    FUZZ_CHECK(!decoder.HasBytes());
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  korviden_fuzz::ByteReader in(data, size);
  Run run;
  while (!in.AtEnd()) {
    const uint8_t operation = in.Take<uint8_t>() % 7;
    if (operation != 6) run.now += in.Take<uint8_t>();
    switch (operation) {
      case 0: {
        const size_t length = in.Take<uint8_t>() % 48;
        run.Feed(in.TakeBytes(length));
        break;
      }
      case 1:
        run.FeedWholeKey(kWholeKeys[in.Take<uint8_t>() % std::size(kWholeKeys)]);
        break;
      case 2: {
        const std::string_view bytes = kWholeKeys[in.Take<uint8_t>() % std::size(kWholeKeys)].bytes;
        const size_t cut = in.Take<uint8_t>() % (bytes.size() + 1);
        run.Feed(bytes.substr(0, cut));
        run.now += in.Take<uint8_t>();
        run.Feed(bytes.substr(cut));
        break;
      }
      case 3:
        run.Take();
        break;
      case 4:
        run.TakeWaiting();
        break;
      case 5:
        run.TakeAllWaiting();
        break;
      default:
        run.decoder.Clear();
        run.model.Clear();
        FUZZ_CHECK(!run.decoder.HasBytes());
        FUZZ_CHECK(!run.decoder.Take(run.now + 1000).has_value());
        break;
    }
  }
  run.now += 1000;
  run.TakeAllWaiting();
  return 0;
}
