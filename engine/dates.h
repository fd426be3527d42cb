#pragma once
// Reading of dates written day first ("05.03.2020"), shared by the date check of the engine and
// the date input of the dialogs.
//
// A text reads as a date when, after leading and before trailing blanks, it is a day of one or
// two digits, a separator, a month of one or two digits, the same separator and a year of two
// or four digits; the separator is ".", "/" or "-". A two-digit year 00-29 means 2000-2029,
// 30-99 means 1930-1999. Day, month and year must form an existing date of the Gregorian
// calendar (leap years included); the year 0000 does not exist.

#include <optional>
#include <string>
#include <string_view>

namespace ostrel {

struct CalendarDate {
  int year = 0;
  int month = 0;
  int day = 0;
};

// The date that the text reads as, day first; nullopt when it reads as none.
std::optional<CalendarDate> readDayFirstDate(std::string_view text);

// True when the text reads as a day-first date, the number formed by its first two characters
// after leading blanks equals the day (texts that begin with the year or the month fail), and,
// unless allowBefore1900, the year is 1900 or later.
bool IsValidDayFirstDate(std::string_view text, bool allowBefore1900);

// "yyyy-mm-dd".
std::string formatIsoDate(const CalendarDate& date);

// The number of days of the month (1 to 12) in the Gregorian year; 0 for another month.
int daysInMonth(int month, int year);

// True when year, month and day form an existing Gregorian date (year 1 to 9999).
bool isExistingDate(int year, int month, int day);

}  // namespace ostrel
