/*
 * Splits a list text into items and decides from their number values whether an area is named or
 * selected. ParseAreaList only cuts the text; each test by AreaInList reads the items anew through
 * BoundsOf and NumberValue. An odd item is therefore not refused: it counts by the number it
 * starts with, or as 0. IsAreaSelected lays the mode over that answer.
 */
#include "config/area_list.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <limits>

namespace korviden {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The value of the digits-and-point text `number`, which holds at least one
// digit and nothing else, when it does not fit a double.
double OutOfRangeValue(std::string_view number) {
  // from_chars reports too large and too small with the same error, so the digits before the point
  // decide: "1" with 400 zeros is infinite, "0." with 400 zeros and a "1" is 0.
  for (char c : number) {
    if (c == '.') break;
    if (c != '0') return std::numeric_limits<double>::infinity();
  }
  return 0.0;  // only zeros before the first other digit: too small, rounds to 0
}

// The comparison is made in double, which holds every int16_t exactly. So "1.5" names no area,
// "0.5-2.5" names 1 and 2, and a reversed range such as "3-1" names none.
bool ItemNames(int16_t n, std::string_view item) {
  const ItemBounds bounds = BoundsOf(item);
  return bounds.single ? bounds.lo == n : bounds.lo <= n && n <= bounds.hi;
}

}  // namespace

ItemBounds BoundsOf(std::string_view item) {
  // A leading "-" splits too: "-5" is the range 0 to 5, since the empty left side reads as 0. In
  // "1-2-3" the right side "2-3" reads as 2.
  const size_t dash = item.find('-');
  if (dash == std::string_view::npos) {
    const double value = NumberValue(item);
    return {value, value, true};
  }
  return {NumberValue(item.substr(0, dash)), NumberValue(item.substr(dash + 1)), false};
}

bool IsListSeparator(char c) {
  return c == ' ' || c == ',' || c == ';';
}

AreaList ParseAreaList(std::string_view text, int maximum) {
  AreaList list;
  // True while the last item still takes characters, so a run of separators makes no empty items.
  bool open = false;
  for (char c : text) {
    if (IsListSeparator(c)) {
      open = false;
      continue;
    }
    if (!open) {
      // Tested only where a new item would start, so the last one that fits is kept whole: "12 3"
      // with a maximum of 1 gives "12".
      if (static_cast<int>(list.items.size()) >= maximum) break;
      list.items.emplace_back();
      open = true;
    }
    list.items.back() += c;
  }
  return list;
}

int CountAreaListItems(std::string_view text) {
  return static_cast<int>(ParseAreaList(text, std::numeric_limits<int>::max()).items.size());
}

bool IsPlainAreaItem(std::string_view item) {
  const auto isNumber = [](std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
  };
  const size_t dash = item.find('-');
  if (dash == std::string_view::npos) return isNumber(item);
  // A second "-" falls into the right part and fails the digit test there.
  return isNumber(item.substr(0, dash)) && isNumber(item.substr(dash + 1));
}

double NumberValue(std::string_view text) {
  size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const size_t start = pos;
  // Counts digits on both sides of the point, so ".5" and "5." pass while "." and "-" give 0.
  size_t digits = 0;
  while (pos < text.size() && IsDigit(text[pos])) ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && IsDigit(text[pos])) ++pos, ++digits;
  }
  if (digits == 0) return 0.0;

  // The number part is cut out first so that from_chars never sees a text of
  // its own wider grammar ("inf", "nan").
  const std::string_view number = text.substr(start, pos - start);
  double value = 0.0;
  // The sign was taken off above because from_chars accepts no "+".
  const auto result = std::from_chars(number.data(), number.data() + number.size(), value,
                                      std::chars_format::fixed);
  if (result.ec == std::errc::result_out_of_range) value = OutOfRangeValue(number);
  return negative ? -value : value;
}

bool AreaInList(int16_t n, const AreaList& list) {
  for (const std::string& item : list.items) {
    if (ItemNames(n, item)) return true;
  }
  return false;
}

// With an empty list kExclude selects every area and kInclude none; kNone ignores the list.
bool IsAreaSelected(int16_t n, SelectionMode mode, const AreaList& selectionList) {
  const bool inList = AreaInList(n, selectionList);
  if (mode == SelectionMode::kExclude) return !inList;
  if (mode == SelectionMode::kInclude) return inList;
  return true;
}

}  // namespace korviden
