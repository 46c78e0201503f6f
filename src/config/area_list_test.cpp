/*
 * Checks the list functions from the bottom up: splitting, plain items, number values, then
 * membership and selection, mostly by tables of cases whose text is printed on failure. The
 * membership and selection tests build their lists with ParseAreaList, so they cover splitting and
 * number reading together. The tests share no state and can run in any order.
 */
#include "config/area_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace korviden {
namespace {

using Items = std::vector<std::string>;

struct ParseCase {
  std::string text;
  int maximum;
  Items items;
};

TEST(ParseAreaListTest, SplitsAtBlanksCommasAndSemicolons) {
  const std::vector<ParseCase> cases = {
      {"1-3,5;7 9", 100, {"1-3", "5", "7", "9"}},
      {"1 - 3", 100, {"1", "-", "3"}},
      {"  12,,;; 14  ", 100, {"12", "14"}},
      {",;,; ", 100, {}},
      {"", 100, {}},
      {"1\t2,3", 100, {"1\t2", "3"}},  // a tab is part of an item
      {"1 2 3 4", 2, {"1", "2"}},
      {"1 2", 0, {}},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseAreaList(c.text, c.maximum).items, c.items) << "text: " << c.text;
  }
}

TEST(ParseAreaListTest, KeepsTheFirstHundredItems) {
  std::string text;
  // Each item's text equals its position, so a last item of "100" shows that the first hundred
  // were kept. The comma after 105 must not add an item to the count below.
  for (int i = 1; i <= 105; ++i) text += std::to_string(i) + ",";
  const AreaList list = ParseAreaList(text, kAreaListMaximum);
  ASSERT_EQ(list.items.size(), 100u);
  EXPECT_EQ(list.items.front(), "1");
  EXPECT_EQ(list.items.back(), "100");
  EXPECT_TRUE(AreaInList(100, list));
  EXPECT_FALSE(AreaInList(101, list));
  EXPECT_EQ(CountAreaListItems(text), 105);
  EXPECT_EQ(CountAreaListItems(" ,; "), 0);
  EXPECT_EQ(CountAreaListItems("1 - 3"), 3);
}

// Plain items are what a sysop means by a list; the others are read all
// the same, by their number values, and are worth a warning.
TEST(IsPlainAreaItemTest, TakesNumbersAndRangesOfTwoInPlainDigits) {
  for (const char* item : {"12", "0", "5-9", "3-1", "007"}) {
    EXPECT_TRUE(IsPlainAreaItem(item)) << item;
  }
  // These fail for different reasons: a letter, an empty side of the "-", a point, a sign, a
  // second "-", or no text at all.
  for (const char* item : {"12A", "-", "5-", "-5", "1.5", "+5", "1-2-3", "UDE", "1E3", ""}) {
    EXPECT_FALSE(IsPlainAreaItem(item)) << item;
  }
}

TEST(NumberValueTest, ReadsTheLeadingDecimalNumber) {
  // Only one sign is taken, so "--5" has no digits after it and gives 0; in "3-1" the "-" ends the
  // number at 3.
  const std::vector<std::pair<std::string, double>> cases = {
      {"12", 12}, {"12A", 12},    {"+7", 7},  {"-5", -5},     {"1.5", 1.5}, {".5", 0.5},
      {"5.", 5},  {"-.25", -.25}, {"007", 7}, {"", 0},        {"ABC", 0},   {"-", 0},
      {"+", 0},   {".", 0},       {"-.", 0},  {"1E3", 1},     {"0X1F", 0},  {"INF", 0},
      {"NAN", 0}, {"\t5", 0},     {" 5", 0},  {"1.2.3", 1.2}, {"3-1", 3},   {"--5", 0},
  };
  for (const auto& [text, value] : cases) {
    EXPECT_EQ(NumberValue(text), value) << "text: " << text;
  }
}

TEST(NumberValueTest, NumbersBeyondADoubleStayOrdered) {
  // 10 to the power 400, beyond the largest double of about 1.8e308. The last check uses 10 to the
  // power -401, below the smallest positive double, which must round to 0 and not become infinite.
  const std::string huge = "1" + std::string(400, '0');
  EXPECT_TRUE(std::isinf(NumberValue(huge)));
  EXPECT_GT(NumberValue(huge), 0);
  EXPECT_LT(NumberValue("-" + huge), 0);
  EXPECT_EQ(NumberValue("0." + std::string(400, '0') + "1"), 0);
}

// Areas that must not match are listed as well, since a bound that is off by one shows only at the
// neighbours of a range.
struct MembershipCase {
  std::string text;
  std::vector<int16_t> named;
  std::vector<int16_t> notNamed;
};

TEST(AreaInListTest, NamesNumbersAndRanges) {
  // "5-" runs from 5 down to 0 and so names nothing, while "-5" runs from 0 to 5. The range ending
  // in 400 nines has an infinite upper bound and still names 32767.
  const std::vector<MembershipCase> cases = {
      {"1-3,5;7 9", {1, 2, 3, 5, 7, 9}, {0, 4, 6, 8, 10}},
      {"1 - 3", {0, 1, 3}, {2}},  // the lone dash is the range 0 to 0
      {"5-", {}, {0, 5, 6}},
      {"-5", {0, 1, 5}, {-1, 6}},
      {"3-1", {}, {1, 2, 3}},
      {"1-2-3", {1, 2}, {3}},
      {"12A", {12}, {0}},
      {"ABC", {0}, {1}},
      {"1.5", {}, {1, 2}},
      {"0.5-2.5", {1, 2}, {0, 3}},
      {"+4", {4}, {}},
      {"32767", {32767}, {-32768, 32766}},
      {"10-" + std::string(400, '9'), {10, 32767}, {9}},
      {"", {}, {0, 1}},
  };
  for (const MembershipCase& c : cases) {
    const AreaList list = ParseAreaList(c.text, kAreaListMaximum);
    for (int16_t n : c.named) EXPECT_TRUE(AreaInList(n, list)) << c.text << " / " << n;
    for (int16_t n : c.notNamed) EXPECT_FALSE(AreaInList(n, list)) << c.text << " / " << n;
  }
}

TEST(IsAreaSelectedTest, FollowsTheModeAndTheList) {
  const AreaList list = ParseAreaList("2-3", kAreaListMaximum);
  // The cases below hold references to both lists, so the lists are named variables that outlive
  // the table.
  const AreaList empty;
  struct Case {
    SelectionMode mode;
    const AreaList& list;
    int16_t area;
    bool selected;
  };
  // Area 2 lies in "2-3" and area 4 outside it, so each mode is tried on both sides; the empty
  // list shows what each mode does when nothing is named.
  const std::vector<Case> cases = {
      {SelectionMode::kInclude, list, 2, true},   {SelectionMode::kInclude, list, 4, false},
      {SelectionMode::kExclude, list, 2, false},  {SelectionMode::kExclude, list, 4, true},
      {SelectionMode::kNone, list, 2, true},      {SelectionMode::kNone, list, 4, true},
      {SelectionMode::kInclude, empty, 1, false}, {SelectionMode::kExclude, empty, 1, true},
      {SelectionMode::kNone, empty, 1, true},
  };
  for (const Case& c : cases) {
    // The mode is cast because a scoped enum has no stream output of its own.
    EXPECT_EQ(IsAreaSelected(c.area, c.mode, c.list), c.selected)
        << "mode " << static_cast<int>(c.mode) << ", area " << c.area << ", list size "
        << c.list.items.size();
  }
}

}  // namespace
}  // namespace korviden
