#pragma once
// The state of the month calendar without its window: the shown month and year, the 42-cell
// grid of six weeks (Monday first) and the selected cell, with the moves of its keys.
//
// Cell i is in row i / 7 and column i % 7 (0 Monday ... 6 Sunday). The cells before the
// column of the 1st belong to the previous month, then come the shown month's days, then
// the next month's. Years run from 1 to 9999.

#include "engine/dates.h"

namespace ostrel::dialogs {

inline constexpr int kCalendarCells = 42;

// Column of the date in a Monday-first week: 0 Monday ... 6 Sunday.
int weekdayColumn(const CalendarDate& date);

enum class CellPart { Previous, Shown, Next };

class CalendarMonth {
public:
  bool isShown() const { return m_month != 0; }
  int month() const { return m_month; }
  int year() const { return m_year; }
  int selectedCell() const { return m_selected; }
  int firstColumn() const;
  int days() const { return daysInMonth(m_month, m_year); }

  // Shows month m of year y. The day kept selected: before the first display todayDay; then
  // the 1st when the selection lies before the month, the last day when it lies after it,
  // else the selected day; cut to the new month's length.
  void showMonth(int month, int year, int todayDay);
  void selectCell(int cell);

  CellPart cellPart(int cell) const;
  CalendarDate cellDate(int cell) const;
  CalendarDate selectedDate() const { return cellDate(m_selected); }

  // The moves of the keys; each does nothing where the grid or the years end.
  void nextMonth();
  void previousMonth();
  void nextYear();
  void previousYear();
  void selectLeft();
  void selectRight();
  void selectUp();
  void selectDown();

private:
  int m_month = 0;
  int m_year = 0;
  int m_selected = 0;
};

}  // namespace ostrel::dialogs
