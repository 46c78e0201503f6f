// What the fuzz targets share: a check that stops the run on a broken
// promise (libFuzzer then keeps the input), and a reader that takes typed
// values from the front of an input, giving zeros once it runs dry, so that
// every input, however short, means something.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

namespace korviden_fuzz {

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "\n*** broken promise at %s:%d: %s\n", file, line, what);
  std::fflush(stderr);
  __builtin_trap();
}

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::korviden_fuzz::Fail(#condition, __FILE__, __LINE__))

class ByteReader {
 public:
  ByteReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  /// An integer stored little-endian in the next sizeof(T) bytes.
  template <typename T>
  T Take() {
    using Unsigned = std::make_unsigned_t<T>;
    Unsigned value = 0;
    for (size_t i = 0; i < sizeof(T); ++i) {
      value = static_cast<Unsigned>(value | (static_cast<Unsigned>(Byte()) << (8 * i)));
    }
    return static_cast<T>(value);
  }

  bool TakeBool() { return (Byte() & 1) != 0; }

  /// The next `count` bytes (fewer when the input ends first).
  std::string_view TakeBytes(size_t count) {
    const size_t n = count < size_ - position_ ? count : size_ - position_;
    std::string_view bytes(reinterpret_cast<const char*>(data_ + position_), n);
    position_ += n;
    return bytes;
  }

  /// A length byte, cut to `maximum`, then that many bytes.
  std::string_view TakeText(size_t maximum) {
    const size_t length = Byte();
    return TakeBytes(length < maximum ? length : maximum);
  }

  /// Copies the next `count` bytes into `out`, zeros where the input ends.
  void TakeInto(void* out, size_t count) {
    std::memset(out, 0, count);
    const std::string_view bytes = TakeBytes(count);
    std::memcpy(out, bytes.data(), bytes.size());
  }

  /// Any double, by a kind byte: raw bits (NaN, infinities, fractions), a
  /// whole number of 64 or 32 bits, or a 32-bit number with a fraction.
  double TakeDouble() {
    switch (Byte() % 4) {
      case 0:
        return std::bit_cast<double>(Take<uint64_t>());
      case 1:
        return static_cast<double>(Take<int64_t>());
      case 2:
        return static_cast<double>(Take<int32_t>());
      default:
        return static_cast<double>(Take<int32_t>()) + Take<uint16_t>() / 65536.0;
    }
  }

  std::string_view Rest() { return TakeBytes(size_ - position_); }
  bool AtEnd() const { return position_ == size_; }

 private:
  uint8_t Byte() { return position_ < size_ ? data_[position_++] : 0; }

  const uint8_t* data_;
  size_t size_;
  size_t position_ = 0;
};

}  // namespace korviden_fuzz
