// The integers and texts of the host files, decoded byte by byte from a
// buffer: little-endian whatever the machine, no alignment needed, and a
// text never reaches beyond the field its length byte belongs to.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace korviden {

constexpr uint16_t DecodeFixed16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t DecodeFixed32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
         (static_cast<uint32_t>(p[2]) << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

// Two's complement conversions are exact in C++20.
inline int16_t DecodeSigned16(const uint8_t* p) {
  return static_cast<int16_t>(DecodeFixed16(p));
}
inline int32_t DecodeSigned32(const uint8_t* p) {
  return static_cast<int32_t>(DecodeFixed32(p));
}

/// The text of a length byte at `p` followed by a character field of
/// `width` bytes: min(length, width) characters, taken as stored.
inline std::string DecodeText(const uint8_t* p, size_t width) {
  const size_t length = std::min<size_t>(p[0], width);
  return std::string(reinterpret_cast<const char*>(p + 1), length);
}

}  // namespace korviden
