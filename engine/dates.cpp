/*
 * Turns day-first text into a checked calendar date and writes dates back in ISO form. The reader
 * walks one position through day, separator, month, separator and year, gives up at the first
 * mismatch, and lets the calendar check decide last. The validity test builds on that reader and
 * adds the limit on early years.
 */
#include "engine/dates.h"

#include <cstdio>

namespace ostrel {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of minDigits to maxDigits digits at pos; -1 when there is none of that length.
int readDigits(std::string_view text, std::size_t& pos, std::size_t minDigits,
               std::size_t maxDigits, std::size_t& count) {
  int number = 0;
  count = 0;
  // Stopping at maxDigits, at most 4 here, keeps the number far from int overflow.
  while (pos < text.size() && isDigit(text[pos]) && count < maxDigits) {
    number = number * 10 + (text[pos] - '0');
    ++pos;
    ++count;
  }
  // On failure pos may already have moved, so the caller must give up rather than retry from it.
  if (count < minDigits) return -1;
  if (pos < text.size() && isDigit(text[pos])) return -1;  // too many digits
  return number;
}

}  // namespace

int daysInMonth(int month, int year) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  // 2000 is a leap year through the 400 rule, while 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

bool isExistingDate(int year, int month, int day) {
  if (year < 1 || year > 9999 || day < 1) return false;
  // A month outside 1 to 12 has 0 days, so any day fails here without a separate month check.
  return day <= daysInMonth(month, year);
}

std::optional<CalendarDate> readDayFirstDate(std::string_view text) {
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  std::size_t end = text.size();
  while (end > pos && text[end - 1] == ' ') --end;
  // Only the end is cut, so pos still indexes the same characters.
  text = text.substr(0, end);

  std::size_t count = 0;
  const int day = readDigits(text, pos, 1, 2, count);
  if (day < 0 || pos >= text.size()) return std::nullopt;
  const char separator = text[pos];
  if (separator != '.' && separator != '/' && separator != '-') return std::nullopt;
  ++pos;
  const int month = readDigits(text, pos, 1, 2, count);
  if (month < 0 || pos >= text.size() || text[pos] != separator) return std::nullopt;
  ++pos;
  int year = readDigits(text, pos, 2, 4, count);
  // The digit count tells "20" from "0020", which are equal as numbers.
  if (year < 0 || count == 3 || pos != text.size()) return std::nullopt;
  // Must precede the calendar check: 29.02.00 becomes 2000 and passes, while a year of 0 would be
  // refused.
  if (count == 2) year += year < 30 ? 2000 : 1900;
  if (!isExistingDate(year, month, day)) return std::nullopt;
  return CalendarDate{year, month, day};
}

bool IsValidDayFirstDate(std::string_view text, bool allowBefore1900) {
  const auto date = readDayFirstDate(text);
  if (!date) return false;
  // The number formed by the first two characters after leading blanks ("5." gives 5).
  std::size_t pos = 0;
  while (pos < text.size() && text[pos] == ' ') ++pos;
  int leading = 0;
  for (std::size_t i = pos; i < pos + 2 && i < text.size() && isDigit(text[i]); ++i)
    leading = leading * 10 + (text[i] - '0');
  if (leading != date->day) return false;
  return allowBefore1900 || date->year >= 1900;
}

std::string formatIsoDate(const CalendarDate& date) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year, date.month, date.day);
  return buffer;
}

}  // namespace ostrel
