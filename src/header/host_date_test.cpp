/*
 * Checks the text FormatHostDate gives for a day number and a layout name. The tests pass tables
 * of cases to ExpectDates, which formats each row through DateOf, except for one that walks the
 * 16-bit range against the calendar of std::chrono. They share no state, so their order does not
 * matter.
 */
#include "header/host_date.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace korviden {
namespace {

// The value must lie in 0 to 65535: the cast would wrap 65536 to 0.
std::string DateOf(int dayNumber, std::string_view format) {
  return FormatHostDate(HostDayNumber{static_cast<uint16_t>(dayNumber)}, format);
}

struct DateCase {
  int dayNumber;
  std::string format;
  std::string text;
};

// EXPECT_EQ goes on after a mismatch, so one run reports each wrong row; the message tells the
// rows apart.
void ExpectDates(const std::vector<DateCase>& cases) {
  for (const DateCase& c : cases) {
    EXPECT_EQ(DateOf(c.dayNumber, c.format), c.text)
        << "day " << c.dayNumber << " format " << c.format;
  }
}

// In 5 March 1994 both day and month are at most 12 and differ, so a layout that swaps them fails.
TEST(FormatHostDateTest, WritesEachOfTheEightLayouts) {
  ExpectDates({
      {34397, "DD/MM/YY", "05-03-94"},
      {34397, "DD/MM/YYYY", "05-03-1994"},
      {34397, "YY/DD/MM", "94/05/03"},
      {34397, "YYYY/DD/MM", "1994/05/03"},
      {34397, "YY/MM/DD", "94/03/05"},
      {34397, "YYYY/MM/DD", "1994/03/05"},
      {34397, "MM/DD/YY", "03/05/94"},
      {34397, "MM/DD/YYYY", "03/05/1994"},
  });
}

TEST(FormatHostDateTest, CountsYearsAndMonthsAcrossLeapDays) {
  ExpectDates({
      {0, "DD/MM/YY", "01-01-80"},  // 0 stands for 1 January 1980
      {0, "YYYY/MM/DD", "1980/01/01"},
      {29220, "DD/MM/YY", "01-01-80"},
      {29279, "DD/MM/YY", "29-02-80"},
      {29280, "DD/MM/YY", "01-03-80"},
      {33968, "DD/MM/YY", "31-12-92"},
      {36524, "MM/DD/YY", "12/31/99"},
      {36584, "YYYY/MM/DD", "2000/02/29"},
      {36585, "YYYY/MM/DD", "2000/03/01"},
      {36899, "YY/MM/DD", "01/01/09"},
      {65535, "MM/DD/YYYY", "06/05/2079"},
  });
}

TEST(FormatHostDateTest, DayNumbersBefore1980GiveTheDatesTheyStandFor) {
  ExpectDates({
      {1, "YYYY/MM/DD", "1900/01/01"},
      {59, "YYYY/MM/DD", "1900/02/28"},
      {60, "YYYY/MM/DD", "1900/03/01"},  // 1900 has no 29 February
      {29219, "DD/MM/YY", "31-12-79"},
  });
}

TEST(FormatHostDateTest, EveryDayNumberIsTheDaySince31December1899) {
  using namespace std::chrono;
  const sys_days origin = sys_days(year(1899) / December / 31);
  // Starts at 1 because 0 is read as 1 January 1980, not as the origin. A uint16_t counter could
  // never exceed 65535, so the loop would not end.
  for (int n = 1; n <= 65535; ++n) {
    const year_month_day ymd(origin + days(n));
    char expected[16];
    std::snprintf(expected, sizeof expected, "%04d/%02u/%02u", static_cast<int>(ymd.year()),
                  static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()));
    ASSERT_EQ(DateOf(n, "YYYY/MM/DD"), expected) << "day " << n;
  }
}

// DD-MM-YY is refused even though DD/MM/YY writes its text with hyphens.
TEST(FormatHostDateTest, MatchesTheFormatNameInAnyCaseButOtherwiseExactly) {
  ExpectDates({
      {34397, "mm/dd/yy", "03/05/94"},
      {34397, "Yyyy/Mm/Dd", "1994/03/05"},
      {34397, " MM/DD/YY", ""},
      {34397, "MM/DD/YY ", ""},
      {34397, "MM.DD.YY", ""},
      {34397, "DD-MM-YY", ""},
      {34397, "", ""},
  });
}

}  // namespace
}  // namespace korviden
