// Lists of file areas as the configuration file writes them ("1-3,5;7 9"),
// and the decisions taken from them: which areas get a header, and in which
// areas the file descriptions are replaced. Nothing in a list is rejected.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korviden {

/// Up to a given number of items, each an area number ("12") or a range
/// ("5-9"), kept as text; their numbers are read each time the list is tested.
struct AreaList {
  std::vector<std::string> items;
};

enum class SelectionMode { kNone, kInclude, kExclude };

/// The number of items the configuration's lists keep.
inline constexpr int kAreaListMaximum = 100;

/// True for the characters that separate items: blank, comma, semicolon.
bool IsListSeparator(char c);

/// Splits a list text at blanks, commas and semicolons into at most
/// `maximum` items; what follows the last item that fits is ignored.
AreaList ParseAreaList(std::string_view text, int maximum);

/// The number of items `text` holds, however many.
int CountAreaListItems(std::string_view text);

/// True when `item` is an area number or a range of two ("5-9"), in plain
/// digits; any other item is read by its number value all the same.
bool IsPlainAreaItem(std::string_view item);

/// The value of the longest leading part of `text` that forms a decimal
/// number (an optional "+" or "-", digits, an optional point and fraction;
/// ".5" and "5." count); 0 when there is none. Plain decimal only: an
/// exponent or a base prefix ends the number ("1E3" is 1, "0X1F" is 0), and
/// nothing before the number is skipped, tabs included ("\t5" is 0).
/// A number too large for a double is infinite, one too small is 0.
double NumberValue(std::string_view text);

/// How an item is read: a range "lo-hi", split at its first "-", or a single
/// number (lo == hi), each side by its NumberValue.
struct ItemBounds {
  double lo = 0;
  double hi = 0;
  bool single = true;  ///< no "-": only the area equal to the number is named
};
ItemBounds BoundsOf(std::string_view item);

/// True when an item of `list` names area `n`.
bool AreaInList(int16_t n, const AreaList& list);

/// True when the area pass makes a header for area `n`.
bool IsAreaSelected(int16_t n, SelectionMode mode, const AreaList& selectionList);

}  // namespace korviden
