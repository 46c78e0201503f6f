// Calendar arithmetic for the host's day numbers. Day numbers from 29220
// (1 January 1980) on are counted from 1980; those below it, which the host
// does not write, are shown as the calendar date they stand for, counted
// from 1 January 1900 (day 1), so every one of the 65536 values gives a real
// date: the date that many days after 31 December 1899. It is found in a
// fixed number of integer steps over the Gregorian 400-year cycle, counted
// from a year that starts in March so that a leap day ends its year.
#include "header/host_date.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host/host_day_number.h"
#include "platform/ascii.h"

namespace korviden {

struct DateLayout {
  enum class Part : uint8_t { kDay, kMonth, kShortYear, kLongYear };
  std::string_view name;
  char separator;
  Part parts[3];
};

namespace {

using DatePart = DateLayout::Part;

constexpr int32_t kFirstDayOf1980 = 29220;

// The day-first layouts are written with dashes although named with slashes.
constexpr DateLayout kLayouts[] = {
    {"DD/MM/YY", '-', {DatePart::kDay, DatePart::kMonth, DatePart::kShortYear}},
    {"DD/MM/YYYY", '-', {DatePart::kDay, DatePart::kMonth, DatePart::kLongYear}},
    {"YY/DD/MM", '/', {DatePart::kShortYear, DatePart::kDay, DatePart::kMonth}},
    {"YYYY/DD/MM", '/', {DatePart::kLongYear, DatePart::kDay, DatePart::kMonth}},
    {"YY/MM/DD", '/', {DatePart::kShortYear, DatePart::kMonth, DatePart::kDay}},
    {"YYYY/MM/DD", '/', {DatePart::kLongYear, DatePart::kMonth, DatePart::kDay}},
    {"MM/DD/YY", '/', {DatePart::kMonth, DatePart::kDay, DatePart::kShortYear}},
    {"MM/DD/YYYY", '/', {DatePart::kMonth, DatePart::kDay, DatePart::kLongYear}},
};

// Days from 1 March of year 0 (the start of a 400-year cycle of the
// proleptic calendar) to 31 December 1899.
constexpr uint32_t kCycleStartTo1899 = 693900;
constexpr uint32_t kDaysPer400Years = 146097;

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

CalendarDate DateOfDayNumber(int32_t n) {
  if (n == 0) n = kFirstDayOf1980;
  const uint32_t days = static_cast<uint32_t>(n) + kCycleStartTo1899;
  const uint32_t cycle = days / kDaysPer400Years;
  const uint32_t dayOfCycle = days - cycle * kDaysPer400Years;  // 0 to 146096
  // Years of the cycle before this day, each 365 days, less the leap days.
  const uint32_t yearOfCycle =
      (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36524 - dayOfCycle / 146096) / 365;
  const uint32_t dayOfYear =
      dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);  // 0 to 365
  // Months from March: 31, 30, 31, 30, 31 days repeat, so 153 days make five.
  const uint32_t monthFromMarch = (5 * dayOfYear + 2) / 153;  // 0 to 11
  CalendarDate date;
  date.day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  date.month = static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  date.year = static_cast<int>(yearOfCycle + 400 * cycle) + (date.month <= 2 ? 1 : 0);
  return date;
}

char* PutDigits(int number, int count, char* out) {
  for (int i = count - 1; i >= 0; --i) {
    out[i] = static_cast<char>('0' + number % 10);
    number /= 10;
  }
  return out + count;
}

char* PutPart(const CalendarDate& date, DatePart part, char* out) {
  switch (part) {
    case DatePart::kDay:
      return PutDigits(date.day, 2, out);
    case DatePart::kMonth:
      return PutDigits(date.month, 2, out);
    case DatePart::kShortYear:
      return PutDigits(date.year % 100, 2, out);
    case DatePart::kLongYear:
      return PutDigits(date.year, 4, out);
  }
  return out;
}

bool NamesLayout(std::string_view format, std::string_view name) {
  if (format.size() != name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (AsciiUpper(format[i]) != name[i]) return false;
  }
  return true;
}

}  // namespace

const DateLayout* FindDateLayout(std::string_view format) {
  for (const DateLayout& layout : kLayouts) {
    if (NamesLayout(format, layout.name)) return &layout;
  }
  return nullptr;
}

std::string DateLayoutNames() {
  std::string names;
  for (const DateLayout& layout : kLayouts) {
    if (!names.empty()) names += ", ";
    names += layout.name;
  }
  return names;
}

size_t WriteHostDate(HostDayNumber day, const DateLayout* layout, char* out) {
  if (layout == nullptr) return 0;
  const CalendarDate date = DateOfDayNumber(day.days);
  char* p = PutPart(date, layout->parts[0], out);
  *p++ = layout->separator;
  p = PutPart(date, layout->parts[1], p);
  *p++ = layout->separator;
  p = PutPart(date, layout->parts[2], p);
  return static_cast<size_t>(p - out);
}

std::string IsoHostDate(HostDayNumber day) {
  const CalendarDate date = DateOfDayNumber(day.days);
  char text[kLongestDateText];
  char* at = PutDigits(date.year, 4, text);
  *at++ = '-';
  at = PutDigits(date.month, 2, at);
  *at++ = '-';
  at = PutDigits(date.day, 2, at);
  return std::string(text, at);
}

std::string FormatHostDate(HostDayNumber day, std::string_view format) {
  char text[kLongestDateText];
  return std::string(text, WriteHostDate(day, FindDateLayout(format), text));
}

}  // namespace korviden
