#pragma once
// CalendarForm: the small modal month calendar from which the user picks one date, and
// ShowCalendar, which asks for a date through it. Today's date comes from the clock seam.

#include "dialogs/calendar_month.h"
#include "engine/collection.h"

#include <QDialog>
#include <QString>

#include <array>
#include <string>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace ostrel::dialogs {

class CalendarForm : public QDialog {
  Q_OBJECT
public:
  explicit CalendarForm(QWidget* parent = nullptr);

  // The result carries a four-digit year ("dd.mm.yyyy") when true, two digits when false.
  bool bUseLongYearDateFormat = false;
  // Dates to mark: a date is marked when the collection has it as a key "dd.mm.yyyy". Not
  // owned; may be none.
  const KeyedCollection<std::string>* collDatesToMark = nullptr;
  // The chosen date; "" until a date is taken.
  QString sDateResult;

  const CalendarMonth& shownMonth() const { return m_month; }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void showMonth(int month, int year);
  void redraw();
  void selectCell(int cell);
  void takeDate(const CalendarDate& date);
  bool handleKey(QObject* watched, const QKeyEvent& key);
  void stepYear(int delta);

  CalendarMonth m_month;
  CalendarDate m_today;
  bool m_updating = false;
  QFrame* m_tools = nullptr;
  QComboBox* m_months = nullptr;
  QLineEdit* m_year = nullptr;
  QToolButton* m_yearUp = nullptr;
  QToolButton* m_yearDown = nullptr;
  QToolButton* m_todayButton = nullptr;
  QFrame* m_frame = nullptr;
  std::array<QLabel*, kCalendarCells> m_cells{};
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
};

// Shows the calendar modally and returns the chosen date ("" when cancelled).
QString ShowCalendar(bool bUseLongYearDateFormat,
                     const KeyedCollection<std::string>* collDatesToMark = nullptr,
                     QWidget* parent = nullptr);

// "dd.mm.yyyy", or "dd.mm.yy" for the short form.
QString formatCalendarDate(const CalendarDate& date, bool longYear);

}  // namespace ostrel::dialogs
