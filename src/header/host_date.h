// The host's 2-byte day numbers (days since 31 December 1899, 0 read as
// 1 January 1980) as calendar dates in one of the eight layouts the BBS can
// be configured for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_day_number.h"

namespace korviden {

/// The date text (8 or 10 characters) of the day number, in the layout named by `format` (matched
/// in any case); the empty text for a name that is none of the eight. Day numbers 1 to 29219, which
/// the host does not write, give the dates they stand for (1900 to 1979).
std::string FormatHostDate(HostDayNumber day, std::string_view format);

/// The date of the day number in ISO 8601, "1995-06-07" (0 gives "1980-01-01").
std::string IsoHostDate(HostDayNumber day);

/// The longest date text a layout gives.
inline constexpr size_t kLongestDateText = 10;

/// One of the eight date layouts, looked up once for many dates.
struct DateLayout;

/// The layout named by `format` as FormatHostDate matches it, or nullptr for
/// a name that is none of the eight.
const DateLayout* FindDateLayout(std::string_view format);

/// The names of the eight layouts, in capitals, separated by ", ".
std::string DateLayoutNames();

/// Writes the text FormatHostDate gives for `day` in `layout` to `out`, which
/// has room for kLongestDateText characters, and returns its length (0 for
/// no layout).
size_t WriteHostDate(HostDayNumber day, const DateLayout* layout, char* out);

}  // namespace korviden
