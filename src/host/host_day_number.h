// The host's day numbers: days since 31 December 1899 (0 read as 1 January
// 1980 by whoever shows it), kept in two bytes, low byte first.
#pragma once

#include <compare>
#include <cstdint>

#include "host/byte_order.h"

namespace korviden {

struct HostDayNumber {
  uint16_t days = 0;

  /// The day number of the two bytes as stored.
  static constexpr HostDayNumber FromStored(const uint8_t* stored) {
    return {DecodeFixed16(stored)};
  }
  friend constexpr auto operator<=>(HostDayNumber, HostDayNumber) = default;
};

}  // namespace korviden
