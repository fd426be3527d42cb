/*
 * Runs a table of date texts through IsValidDayFirstDate, with and without dates before 1900
 * allowed, and reads the accepted ones again with readDayFirstDate, comparing the result in the
 * year-month-day form of formatIsoDate.
 */
#include "engine/dates.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

struct DateCase {
  const char* text;
  bool allowBefore1900;
  bool valid;
  const char* iso;  // the date read, when valid
};

// Day-first dates: separators, two-digit years, calendar validity, day-first rule, year 1900.
TEST(Dates, IsValidDayFirstDate) {
  // Two-digit years turn at 30: 29 is read as 2029 and 30 as 1930. Rows refused although the flag
  // is true fail for their form or value, since the 1900 limit cannot be the cause there.
  const DateCase cases[] = {
      {"05.03.2020", false, true, "2020-03-05"},
      {"5.3.2020", false, true, "2020-03-05"},
      {"  05.03.2020 ", false, true, "2020-03-05"},
      {"05/03/2020", false, true, "2020-03-05"},
      {"05-03-2020", false, true, "2020-03-05"},
      {"05.03-2020", false, false, nullptr},  // mixed separators
      {"05.03.20", false, true, "2020-03-05"},
      {"05.03.29", false, true, "2029-03-05"},
      {"05.03.30", false, true, "1930-03-05"},
      {"05.03.99", false, true, "1999-03-05"},
      {"05.03.202", false, false, nullptr},
      {"29.02.2020", false, true, "2020-02-29"},
      {"29.02.2019", false, false, nullptr},
      {"29.02.1900", false, false, nullptr},  // 1900 is no leap year
      {"29.02.2000", false, true, "2000-02-29"},
      {"30.02.2020", false, false, nullptr},
      {"31.04.2020", false, false, nullptr},
      {"31.12.2020", false, true, "2020-12-31"},
      {"00.01.2020", false, false, nullptr},
      {"01.13.2020", false, false, nullptr},
      {"01.01.0000", true, false, nullptr},
      {"01.01.1899", false, false, nullptr},
      {"01.01.1899", true, true, "1899-01-01"},
      {"01.01.0001", true, true, "0001-01-01"},
      {"2020.03.05", true, false, nullptr},  // begins with the year
      {"2020-03-05", true, false, nullptr},
      {"", true, false, nullptr},
      {"05.03.2020x", true, false, nullptr},
      {"005.03.2020", true, false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(IsValidDayFirstDate(c.text, c.allowBefore1900), c.valid);
    // iso is nullptr in refused rows, so the comparison must stay behind this check.
    if (c.valid) {
      auto date = readDayFirstDate(c.text);
      // ASSERT leaves the test before an empty optional would be dereferenced below.
      ASSERT_TRUE(date.has_value());
      EXPECT_EQ(formatIsoDate(*date), c.iso);
    }
  }
}

}  // namespace
}  // namespace ostrel
