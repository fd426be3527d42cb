/*
 * Checks the 42-cell month grid through its public calls: which dates the cells hold and where the
 * selection lands when the month, the year or the cell changes. Each test begins with showMonth,
 * which sets the month and the selected day; later steps build on the state left by earlier ones,
 * so their order matters. Dates are compared as text made by formatDate.
 */
#include "dialogs/calendar_month.h"

#include "dialogs/date_input.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel::dialogs {
namespace {

std::string dateOf(const CalendarMonth& month, int cell) {
  return formatDate(month.cellDate(cell));
}

// The grid: first column, month length, neighbouring months' days.
TEST(CalendarMonth, Grid) {
  struct Case {
    int month, year, first, days;
    const char* cell0;
    const char* cell41;
  };
  // Columns count from 0 for Monday. In February 2024 the 1st is in column 3, so cell 0 is three
  // days earlier, 29.01; 3 + 29 = 32 is the cell of 1 March, and cell 41 is 10 March.
  const Case cases[] = {
      {1, 2024, 0, 31, "01.01.2024", "11.02.2024"},  // the 1st is a Monday
      {2, 2024, 3, 29, "29.01.2024", "10.03.2024"},  {2, 2023, 2, 28, "30.01.2023", "12.03.2023"},
      {12, 2023, 4, 31, "27.11.2023", "07.01.2024"}, {1, 2023, 6, 31, "26.12.2022", "05.02.2023"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.month) + "." + std::to_string(c.year));
    CalendarMonth month;
    month.showMonth(c.month, c.year, 1);
    EXPECT_EQ(month.firstColumn(), c.first);
    EXPECT_EQ(month.days(), c.days);
    EXPECT_EQ(dateOf(month, 0), c.cell0);
    EXPECT_EQ(dateOf(month, 41), c.cell41);
    EXPECT_EQ(month.cellPart(c.first), CellPart::Shown);
    EXPECT_EQ(month.cellPart(c.first + c.days), CellPart::Next);
  }
}

// The first display selects today's day; later months keep the day, cut to their length.
TEST(CalendarMonth, SelectionAcrossMonths) {
  CalendarMonth month;
  month.showMonth(1, 2024, 31);
  EXPECT_EQ(dateOf(month, month.selectedCell()), "31.01.2024");
  month.nextMonth();
  EXPECT_EQ(month.month(), 2);
  EXPECT_EQ(formatDate(month.selectedDate()), "29.02.2024");
  month.selectCell(1);  // greyed, before the 1st
  EXPECT_EQ(formatDate(month.selectedDate()), "30.01.2024");
  // February is still the shown month, so this step leads to March. A greyed cell before the 1st
  // counts as day 1, not as day 30.
  month.nextMonth();
  EXPECT_EQ(formatDate(month.selectedDate()), "01.03.2024");
  month.selectCell(41);  // greyed, after the end
  // Cell 41 lies in April, but the step starts from March. A cell after the end counts as the last
  // day, 31, which February cuts to 29.
  month.previousMonth();
  EXPECT_EQ(formatDate(month.selectedDate()), "29.02.2024");
  month.nextYear();
  EXPECT_EQ(formatDate(month.selectedDate()), "28.02.2025");
  month.previousYear();
  month.previousYear();
  EXPECT_EQ(formatDate(month.selectedDate()), "28.02.2023");
  month.showMonth(12, 2023, 1);
  month.nextMonth();
  EXPECT_EQ(month.year(), 2024);
  EXPECT_EQ(month.month(), 1);
  month.previousMonth();
  EXPECT_EQ(month.year(), 2023);
}

// The arrows move within the 42 cells, greyed ones included, and stop at the edges.
TEST(CalendarMonth, Arrows) {
  CalendarMonth month;
  month.showMonth(1, 2024, 1);
  month.selectLeft();
  EXPECT_EQ(month.selectedCell(), 0);
  month.selectUp();
  EXPECT_EQ(month.selectedCell(), 0);
  month.selectDown();
  EXPECT_EQ(month.selectedCell(), 7);
  month.selectCell(34);
  // 34 + 7 = 41 is the last cell, so the two moves after this one change nothing.
  month.selectDown();
  EXPECT_EQ(month.selectedCell(), 41);
  month.selectDown();
  month.selectRight();
  EXPECT_EQ(month.selectedCell(), 41);
  EXPECT_EQ(formatDate(month.selectedDate()), "11.02.2024");
  EXPECT_EQ(month.month(), 1);
  month.selectUp();
  month.selectLeft();
  EXPECT_EQ(month.selectedCell(), 33);
}

// The years stop at 1 and 9999.
TEST(CalendarMonth, YearBounds) {
  CalendarMonth month;
  month.showMonth(1, 1, 5);
  month.previousMonth();
  month.previousYear();
  EXPECT_EQ(month.year(), 1);
  EXPECT_EQ(month.month(), 1);
  month.showMonth(12, 9999, 5);
  month.nextMonth();
  month.nextYear();
  EXPECT_EQ(month.year(), 9999);
  EXPECT_EQ(month.month(), 12);
}

}  // namespace
}  // namespace ostrel::dialogs
