/*
 * Checks the fixed-width number texts through tables of value, width and expected text, which
 * ExpectTexts passes to FormatNumber one by one. FormatNumber fills its string through
 * FormatNumberInto, so both functions are exercised. The largest double is checked piecewise, as
 * its text is too long for a table.
 */
#include "header/number_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace korviden {
namespace {

struct NumberCase {
  double value;
  int width;
  std::string text;
};

void ExpectTexts(const std::vector<NumberCase>& cases) {
  for (const NumberCase& c : cases) {
    EXPECT_EQ(FormatNumber(c.value, c.width), c.text)
        << "value " << c.value << " width " << c.width;
  }
}

// The width limits the commas even where blanks or digits remain. 1000000 in width 8 earns one
// comma: 000, the comma and 000 are written from the right, then the leading 1 follows without a
// second comma, giving 1000,000.
TEST(FormatNumberTest, RightAlignsWithSeparatorsTheWidthAllows) {
  ExpectTexts({
      {0, 13, "            0"},
      {999, 13, "          999"},
      {1000, 13, "        1,000"},
      {1000, 4, "1000"},
      {9999, 4, "9999"},
      {1234567, 13, "    1,234,567"},
      {1234567890, 13, "1,234,567,890"},
      {1234567890, 15, "  1,234,567,890"},
      {99999999, 10, "99,999,999"},
      {999999, 8, " 999,999"},  // width 8 allows one separator only
      {1000000, 8, "1000,000"},
      {1000000, 9, "1,000,000"},
      {1000000000, 12, "1000,000,000"},
      {1000000000, 13, "1,000,000,000"},
  });
}

TEST(FormatNumberTest, LosesLeftmostCharactersWhenTooLong) {
  ExpectTexts({
      {12345, 4, "2345"},
      {123456789, 10, "23,456,789"},
      {10000000000, 13, "0,000,000,000"},
      {1234567890123, 15, "234,567,890,123"},
      {12345, 1, "5"},
  });
}

// The digits come from the absolute value, but the comma thresholds are compared with the signed
// one, which no negative number reaches.
TEST(FormatNumberTest, NegativeValuesShowTheirDigitsWithoutSignOrSeparators) {
  ExpectTexts({
      {-1234567, 13, "      1234567"},
      {-5, 4, "   5"},
      {-32768, 4, "2768"},
      {-0.0, 4, "   0"},
  });
}

// The width must be tested before it is converted to size_t, where a negative one would become a
// huge length.
TEST(FormatNumberTest, WidthsOfZeroOrLessGiveTheEmptyText) {
  ExpectTexts({{1234, 0, ""}, {1234, -3, ""}, {0, std::numeric_limits<int>::min(), ""}});
}

TEST(FormatNumberTest, RoundsFractionsHalfAwayFromZeroBeforeGrouping) {
  ExpectTexts({
      {0.4, 4, "   0"},
      {2.5, 4, "   3"},
      {-2.5, 4, "   3"},
      {999.6, 13, "        1,000"},  // the separator follows the rounded digits
      {-999.6, 13, "         1000"},
  });
}

TEST(FormatNumberTest, HugeValuesGiveTheirExactDigits) {
  ExpectTexts({
      // Either side of 2^53, where the digits stop coming from 64-bit integers.
      {9007199254740991.0, 20, " 9007199,254,740,991"},
      {9007199254740992.0, 20, " 9007199,254,740,992"},
      {9007199254740994.0, 20, " 9007199,254,740,994"},
      {18446744073709551616.0, 20, "46744073,709,551,616"},  // 2^64, beyond 64-bit integers
      {1e22, 30, "    10000000000000,000,000,000"},
  });
  const std::string largest = FormatNumber(std::numeric_limits<double>::max(), 400);
  ASSERT_EQ(largest.size(), 400u);
  // The text takes 312 of the 400 characters, so the first digit stands at index 88.
  EXPECT_EQ(largest.find_first_not_of(' '), 400u - 312u);  // 309 digits and 3 commas
  EXPECT_EQ(largest.substr(88, 17), "17976931348623157");
  // The last digits show that the number is written out exactly and not filled up with zeros after
  // the leading 17.
  EXPECT_EQ(largest.substr(400 - 12), ",124,858,368");
}

TEST(FormatNumberTest, NotANumberAndInfinitiesShowAsZero) {
  ExpectTexts({
      {std::nan(""), 4, "   0"},
      {std::numeric_limits<double>::infinity(), 13, "            0"},
      {-std::numeric_limits<double>::infinity(), 4, "   0"},
  });
}

}  // namespace
}  // namespace korviden
