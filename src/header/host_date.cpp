// Calendar arithmetic for the host's day numbers. Day numbers from 29220
// (1 January 1980) on are counted from 1980; those below it, which the host
// does not write, are shown as the calendar date they stand for, counted
// from 1 January 1900 (day 1), so every one of the 65536 values gives a real
// date. The walk over years and months takes at most 180 + 11 steps.
#include "header/host_date.h"

#include <array>
#include <cstdint>
#include <string>

namespace korviden {

namespace {

constexpr int32_t kFirstDayOf1980 = 29220;

/// Days of the months 1 to 12 in a common year; index 0 is unused.
constexpr std::array<int, 13> kMonthLengths = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

struct CalendarDate {
  int year = 1980;
  int month = 1;
  int day = 1;
};

int YearLength(int year) {
  return IsLeapYear(year) ? 366 : 365;
}

int MonthLength(int month, int year) {
  return month == 2 && IsLeapYear(year) ? 29 : kMonthLengths[month];
}

CalendarDate DateOfDayNumber(int32_t n) {
  CalendarDate date;
  if (n == 0) n = kFirstDayOf1980;
  if (n >= kFirstDayOf1980) {
    n -= kFirstDayOf1980 - 1;  // day 1 is now 1 January 1980
  } else {
    date.year = 1900;  // day 1 is 1 January 1900
  }
  while (n > YearLength(date.year)) {
    n -= YearLength(date.year);
    ++date.year;
  }
  while (date.month < 12 && n > MonthLength(date.month, date.year)) {
    n -= MonthLength(date.month, date.year);
    ++date.month;
  }
  date.day = n;
  return date;
}

std::string ZeroPadded(int number, size_t width) {
  std::string digits = std::to_string(number);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string UpperCase(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

std::string FormatHostDate(const uint8_t day[2], std::string_view format) {
  const CalendarDate date = DateOfDayNumber(day[0] + 256 * day[1]);
  const std::string yyyy = ZeroPadded(date.year, 4);
  const std::string yy = yyyy.substr(yyyy.size() - 2);
  const std::string mm = ZeroPadded(date.month, 2);
  const std::string dd = ZeroPadded(date.day, 2);

  // The day-first layouts are written with dashes although named with slashes.
  const std::string name = UpperCase(format);
  if (name == "DD/MM/YY") return dd + "-" + mm + "-" + yy;
  if (name == "DD/MM/YYYY") return dd + "-" + mm + "-" + yyyy;
  if (name == "YY/DD/MM") return yy + "/" + dd + "/" + mm;
  if (name == "YYYY/DD/MM") return yyyy + "/" + dd + "/" + mm;
  if (name == "YY/MM/DD") return yy + "/" + mm + "/" + dd;
  if (name == "YYYY/MM/DD") return yyyy + "/" + mm + "/" + dd;
  if (name == "MM/DD/YY") return mm + "/" + dd + "/" + yy;
  if (name == "MM/DD/YYYY") return mm + "/" + dd + "/" + yyyy;
  return {};
}

}  // namespace korviden
