/*
 * Keeps one selected cell on the grid and derives its date from the shown month. firstColumn
 * places the 1st, cellPart splits the cells around that month, and cellDate turns a cell into a
 * date. Month and year moves go through showMonth, which refuses a target out of range, so they
 * change nothing before a month is first shown.
 */
#include "dialogs/calendar_month.h"

#include <algorithm>

namespace ostrel::dialogs {
namespace {

constexpr int kFirstYear = 1;
constexpr int kLastYear = 9999;

// Days since 1970-01-01 of a Gregorian date (valid for any year).
long daysFromCivil(int y, int m, int d) {
  // Years start in March here, so a leap day ends its year: 2024-02-29 gives era 5, yoe 23, doy
  // 365 and the result 19782.
  y -= m <= 2;
  const long era = (y >= 0 ? y : y - 399) / 400;
  const long yoe = y - era * 400;
  const long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int weekdayColumn(const CalendarDate& date) {
  // 1970-01-01 was a Thursday (column 3).
  const long days = daysFromCivil(date.year, date.month, date.day);
  // The remainder is negative before 1970, hence the added 7: day -1 gives (-1 + 7 + 3) % 7 = 2, a
  // Wednesday.
  return static_cast<int>(((days % 7) + 7 + 3) % 7);
}

int CalendarMonth::firstColumn() const {
  return isShown() ? weekdayColumn(CalendarDate{m_year, m_month, 1}) : 0;
}

void CalendarMonth::showMonth(int month, int year, int todayDay) {
  if (month < 1 || month > 12 || year < kFirstYear || year > kLastYear) return;
  int day = todayDay;
  if (isShown()) {
    // This reads the old selection, so it must run before m_month and m_year change.
    switch (cellPart(m_selected)) {
      case CellPart::Previous:
        day = 1;
        break;
      case CellPart::Next:
        day = days();
        break;
      case CellPart::Shown:
        day = cellDate(m_selected).day;
        break;
    }
  }
  day = std::clamp(day, 1, daysInMonth(month, year));
  m_month = month;
  m_year = year;
  // firstColumn sees the new month by now. The largest cell is 6 + 31 - 1 = 36, inside the grid.
  m_selected = firstColumn() + day - 1;
}

void CalendarMonth::selectCell(int cell) {
  if (cell >= 0 && cell < kCalendarCells) m_selected = cell;
}

CellPart CalendarMonth::cellPart(int cell) const {
  const int first = firstColumn();
  if (cell < first) return CellPart::Previous;
  if (cell < first + days()) return CellPart::Shown;
  return CellPart::Next;
}

CalendarDate CalendarMonth::cellDate(int cell) const {
  const int first = firstColumn();
  switch (cellPart(cell)) {
    case CellPart::Previous: {
      const int month = m_month == 1 ? 12 : m_month - 1;
      const int year = m_month == 1 ? m_year - 1 : m_year;
      // In February 2023 the 1st is in column 2, so cell 0 is 31 - (2 - 1 - 0) = 30 January.
      return CalendarDate{year, month, daysInMonth(month, year) - (first - 1 - cell)};
    }
    case CellPart::Shown:
      return CalendarDate{m_year, m_month, cell - first + 1};
    case CellPart::Next:
      break;
  }
  const int month = m_month == 12 ? 1 : m_month + 1;
  const int year = m_month == 12 ? m_year + 1 : m_year;
  return CalendarDate{year, month, cell - first - days() + 1};
}

void CalendarMonth::nextMonth() {
  // The last argument counts only before the first display; afterwards the selection decides the
  // day.
  if (m_month == 12)
    showMonth(1, m_year + 1, 1);
  else
    showMonth(m_month + 1, m_year, 1);
}

void CalendarMonth::previousMonth() {
  if (m_month == 1)
    showMonth(12, m_year - 1, 1);
  else
    showMonth(m_month - 1, m_year, 1);
}

void CalendarMonth::nextYear() { showMonth(m_month, m_year + 1, 1); }
void CalendarMonth::previousYear() { showMonth(m_month, m_year - 1, 1); }

void CalendarMonth::selectLeft() {
  if (m_selected > 0) --m_selected;
}
void CalendarMonth::selectRight() {
  if (m_selected < kCalendarCells - 1) ++m_selected;
}
void CalendarMonth::selectUp() {
  if (m_selected >= 7) m_selected -= 7;
}
void CalendarMonth::selectDown() {
  if (m_selected + 7 < kCalendarCells) m_selected += 7;
}

}  // namespace ostrel::dialogs
