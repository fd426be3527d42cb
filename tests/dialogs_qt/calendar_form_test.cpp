/*
 * Drives the calendar dialog through simulated keys, clicks and typing, then checks what the user
 * would see: the window title, the day cells, the month and year boxes and the date handed back.
 * Tests find the child widgets by object name, so renaming one in the form breaks them. All tests
 * but one get their form from openCalendar, which first installs a fixed clock so that "today"
 * never depends on the day of the run. That clock is shared through m_clock and is uninstalled
 * again after each test. The keys and result tests take their rows from the matching _data slots.
 */
#include "dialogs/qt/calendar_form.h"

#include "dialogs/clock.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace ostrel::dialogs {

class CalendarFormTest : public QObject {
  Q_OBJECT

private:
  // A calendar whose "today" is the given date, shown.
  std::unique_ptr<CalendarForm> openCalendar(CalendarDate today) {
    // The clock is installed before the form is built and shown, so the form starts from the given
    // date whichever of these steps reads it.
    m_clock = std::make_unique<FixedClock>(today);
    setClock(m_clock.get());
    auto form = std::make_unique<CalendarForm>();
    form->show();
    return form;
  }
  // Cells are numbered from 0 at the top left, seven to a row with Monday first. A day's cell is
  // the column of the 1st plus the day minus 1: in February 2024 the 1st is a Thursday (column 3),
  // so the 15th is cell 3 + 14 = 17.
  static QLabel* cell(CalendarForm& form, int i) {
    return form.findChild<QLabel*>(QStringLiteral("LblDay(%1)").arg(i));
  }
  static QColor textColour(QLabel* label) { return label->palette().color(QPalette::WindowText); }

  // Owned by the test object and not by openCalendar, because setClock gets only a raw pointer and
  // the clock must still exist while the test uses the returned form.
  std::unique_ptr<FixedClock> m_clock;

private slots:
  // Qt Test calls this after every test function and every data row. The form is a local of the
  // test and already destroyed by then, and the next openCalendar can replace m_clock without an
  // old pointer still being installed.
  void cleanup() { setClock(nullptr); }

  // February 2024: Thursday the 1st, 29 days, greyed neighbours, red weekend, blue selection.
  void february2024Grid() {
    auto form = openCalendar({2024, 2, 15});
    QCOMPARE(form->windowTitle(), QStringLiteral("Календарь - 15.02.2024"));
    // Cells 0 to 2 hold 29 to 31 January, cells 3 to 31 hold the 29 days of February, and March
    // begins at cell 32.
    QCOMPARE(cell(*form, 0)->text(), QStringLiteral("29"));
    QCOMPARE(cell(*form, 2)->text(), QStringLiteral("31"));
    QCOMPARE(cell(*form, 3)->text(), QStringLiteral("1"));
    QCOMPARE(cell(*form, 31)->text(), QStringLiteral("29"));
    QCOMPARE(cell(*form, 32)->text(), QStringLiteral("1"));
    QCOMPARE(textColour(cell(*form, 0)), QColor(128, 128, 128));
    QCOMPARE(textColour(cell(*form, 32)), QColor(128, 128, 128));
    // Cell 5 is Saturday the 3rd and cell 4 is Friday the 2nd, so the pair pins where the weekend
    // colour begins.
    QCOMPARE(textColour(cell(*form, 5)), QColor(255, 0, 0));
    QCOMPARE(textColour(cell(*form, 4)), QColor(0, 0, 0));
    QCOMPARE(textColour(cell(*form, 17)), QColor(255, 255, 0));
    QCOMPARE(cell(*form, 17)->palette().color(QPalette::Window), QColor(0, 0, 255));
    QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("cmbMonths"))->currentText(),
             QStringLiteral("Февраль"));
    QCOMPARE(form->findChild<QLineEdit*>(QStringLiteral("txtYear"))->text(),
             QStringLiteral("2024"));
    QCOMPARE(form->findChild<QToolButton*>(QStringLiteral("cmdToday"))->toolTip(),
             QStringLiteral("Сегодня - 15.02.2024"));
  }

  // A month whose 1st is a Monday has no cells of the previous month.
  void mondayFirst() {
    auto form = openCalendar({2024, 1, 10});
    QCOMPARE(cell(*form, 0)->text(), QStringLiteral("1"));
    QCOMPARE(textColour(cell(*form, 0)), QColor(0, 0, 0));
  }

  // A date of the collection is marked with a border.
  void markedDate() {
    // Declared before the form, so it is destroyed after it: the form keeps a pointer to this
    // collection and does not own it.
    KeyedCollection<std::string> marks;
    QVERIFY(marks.add("14.02.2024", "14.02.2024"));
    auto form = openCalendar({2024, 2, 15});
    form->collDatesToMark = &marks;
    // openCalendar has already shown the form without marks. Hiding and showing it again makes it
    // draw the grid with the collection in place.
    form->hide();
    form->show();
    QCOMPARE(cell(*form, 16)->frameShape(), QFrame::Box);
    QCOMPARE(cell(*form, 17)->frameShape(), QFrame::NoFrame);
  }

  // The title column holds the selected date and the month column holds the month on display. They
  // differ when a greyed cell is selected: Right from 29 February gives the title 01.03.2024 while
  // February stays shown.
  void keys_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QList<int>>("keys");  // key | modifiers
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("month");
    const int ctrl = Qt::ControlModifier;
    // Page Up goes forward in time and Page Down goes back. A day the new month lacks becomes that
    // month's last day, so 31 January turns into 29 February.
    QTest::newRow("Page Up from the 31st of January")
        << QDate(2024, 1, 31) << QList<int>{Qt::Key_PageUp} << "29.02.2024" << 2;
    QTest::newRow("Page Down") << QDate(2024, 3, 15) << QList<int>{Qt::Key_PageDown} << "15.02.2024"
                               << 2;
    QTest::newRow("Page Down from January")
        << QDate(2024, 1, 15) << QList<int>{Qt::Key_PageDown} << "15.12.2023" << 12;
    QTest::newRow("Ctrl+Page Up") << QDate(2024, 2, 29) << QList<int>{Qt::Key_PageUp | ctrl}
                                  << "28.02.2025" << 2;
    QTest::newRow("Ctrl+Page Down")
        << QDate(2024, 3, 15) << QList<int>{Qt::Key_PageDown | ctrl} << "15.03.2023" << 3;
    // 1 January 2024 is a Monday and sits in cell 0, so there is no cell to the left and the
    // selection stays.
    QTest::newRow("Left stops at cell 0")
        << QDate(2024, 1, 1) << QList<int>{Qt::Key_Left} << "01.01.2024" << 1;
    QTest::newRow("Right into the greyed next month")
        << QDate(2024, 2, 29) << QList<int>{Qt::Key_Right} << "01.03.2024" << 2;
    // The 5th is in cell 7. One row up is cell 0, which holds 29 January.
    QTest::newRow("Up into the greyed previous month")
        << QDate(2024, 2, 5) << QList<int>{Qt::Key_Up} << "29.01.2024" << 2;
    QTest::newRow("Down a week") << QDate(2024, 2, 5) << QList<int>{Qt::Key_Down} << "12.02.2024"
                                 << 2;
    QTest::newRow("greyed before the 1st, then another month: its 1st")
        << QDate(2024, 2, 1) << QList<int>{Qt::Key_Left, Qt::Key_PageUp} << "01.03.2024" << 3;
    // The day carried over is the last of the month being left, not of the one being entered: from
    // the greyed 1 March, Page Down gives 29 January and not 31 January.
    QTest::newRow("greyed after the end, then another month: the shown month's last day")
        << QDate(2024, 2, 29) << QList<int>{Qt::Key_Right, Qt::Key_PageDown} << "29.01.2024" << 1;
  }

  // The keys of the calendar move the month, the year and the selected cell.
  void keys() {
    QFETCH(QDate, today);
    QFETCH(QList<int>, keys);
    QFETCH(QString, title);
    QFETCH(int, month);
    auto form = openCalendar({today.year(), today.month(), today.day()});
    auto* grid = form->findChild<QWidget*>(QStringLiteral("FrameCalendar"));
    // Each int packs a key code and its modifiers, whose bits do not overlap, so the mask
    // separates them. The keys of a row are sent in order to the same form, each starting from the
    // selection the previous one left.
    for (int key : keys)
      QTest::keyClick(grid, static_cast<Qt::Key>(key & ~Qt::KeyboardModifierMask),
                      Qt::KeyboardModifiers(key & Qt::KeyboardModifierMask));
    QCOMPARE(form->windowTitle(), QStringLiteral("Календарь - ") + title);
    QCOMPARE(form->shownMonth().month(), month);
  }

  // The arrows are the year box's and the month list's own while they have the focus.
  void arrowsInTheBoxes() {
    auto form = openCalendar({2024, 2, 15});
    auto* year = form->findChild<QLineEdit*>(QStringLiteral("txtYear"));
    // Left only moves the text cursor here. Had the calendar taken it, the title would show the
    // 14th.
    QTest::keyClick(year, Qt::Key_Left);
    QCOMPARE(form->windowTitle(), QStringLiteral("Календарь - 15.02.2024"));
    QTest::keyClick(year, Qt::Key_Up);  // steps the year like the up-down arrows
    QCOMPARE(form->windowTitle(), QStringLiteral("Календарь - 15.02.2025"));
    form->findChild<QToolButton*>(QStringLiteral("udYearDown"))->click();
    QCOMPARE(year->text(), QStringLiteral("2024"));
  }

  // A three-digit year changes nothing; the fourth digit shows that year.
  void typingTheYear() {
    auto form = openCalendar({2024, 2, 15});
    auto* year = form->findChild<QLineEdit*>(QStringLiteral("txtYear"));
    // With the old year selected, the first typed digit replaces it. Without this the digits would
    // be added to "2024".
    year->selectAll();
    QTest::keyClicks(year, QStringLiteral("202"));
    QCOMPARE(year->text(), QStringLiteral("202"));
    QCOMPARE(form->shownMonth().year(), 2024);
    QTest::keyClicks(year, QStringLiteral("3"));
    QCOMPARE(form->shownMonth().year(), 2023);
    QCOMPARE(form->windowTitle(), QStringLiteral("Календарь - 15.02.2023"));
  }

  // A choice in the month list shows that month of the shown year.
  void choosingTheMonth() {
    auto form = openCalendar({2024, 2, 15});
    // The list index counts from 0, so 11 is December. The day and the year stay as they were.
    form->findChild<QComboBox*>(QStringLiteral("cmbMonths"))->setCurrentIndex(11);
    QCOMPARE(form->windowTitle(), QStringLiteral("Календарь - 15.12.2024"));
  }

  // The code column is the dialog's result: 1 when a date was taken, 0 when the dialog was given
  // up, in which case the expected date is empty.
  void result_data() {
    QTest::addColumn<bool>("longYear");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("code");
    QTest::newRow("Enter, short year") << false << "enter"
                                       << "05.03.24" << 1;
    QTest::newRow("Enter, long year") << true << "enter"
                                      << "05.03.2024" << 1;
    QTest::newRow("OK") << true << "ok"
                        << "05.03.2024" << 1;
    QTest::newRow("greyed cell after the end") << true << "right-enter"
                                               << "01.04.2024" << 1;
    QTest::newRow("today while another month is shown") << true << "today"
                                                        << "31.03.2024" << 1;
    QTest::newRow("double click on a cell") << false << "double-click"
                                            << "06.03.24" << 1;
    QTest::newRow("Esc") << true << "esc"
                         << "" << 0;
    QTest::newRow("Cancel") << true << "cancel"
                            << "" << 0;
  }

  // How the date is taken, and in which form.
  void result() {
    QFETCH(bool, longYear);
    QFETCH(QString, action);
    QFETCH(QString, expected);
    QFETCH(int, code);
    auto form = openCalendar({2024, 3, 31});
    form->bUseLongYearDateFormat = longYear;
    auto* grid = form->findChild<QWidget*>(QStringLiteral("FrameCalendar"));
    // March 2024 begins on a Friday (column 4): the 5th is cell 8.
    if (action != "today") QTest::mouseClick(cell(*form, 8), Qt::LeftButton);
    if (action == "enter") QTest::keyClick(grid, Qt::Key_Return);
    if (action == "ok") form->findChild<QPushButton*>(QStringLiteral("cmdOK"))->click();
    if (action == "right-enter") {
      // Cell 34 is 4 + 30, the 31st. One step right is cell 35, the greyed 1 April, which Enter
      // accepts like a day of the shown month.
      QTest::mouseClick(cell(*form, 34), Qt::LeftButton);  // the 31st
      QTest::keyClick(grid, Qt::Key_Right);
      QTest::keyClick(grid, Qt::Key_Return);
    }
    if (action == "today") {
      // Moves to April first, so that the expected 31.03.2024 can come only from the clock's date
      // and not from the selection.
      QTest::keyClick(grid, Qt::Key_PageUp);
      form->findChild<QToolButton*>(QStringLiteral("cmdToday"))->click();
    }
    if (action == "double-click") QTest::mouseDClick(cell(*form, 9), Qt::LeftButton);
    if (action == "esc") QTest::keyClick(grid, Qt::Key_Escape);
    if (action == "cancel") form->findChild<QPushButton*>(QStringLiteral("cmdCancel"))->click();
    // Waits with the event loop running, so a close that finishes after the input call has
    // returned still counts. The hidden form still exists, and its result and date are read next.
    QTRY_VERIFY(!form->isVisible());
    QCOMPARE(form->result(), code);
    QCOMPARE(form->sDateResult, expected);
  }

  // ShowCalendar shows the dialog modally and returns the date taken.
  void showCalendar() {
    m_clock = std::make_unique<FixedClock>(CalendarDate{2024, 2, 15});
    setClock(m_clock.get());
    bool seen = false;
    // Must be queued before ShowCalendar, which does not return until the dialog closes. The timer
    // fires inside the dialog's own event loop, where the lambda finds the form as the active
    // modal widget and presses Enter.
    QTimer::singleShot(0, this, [&] {
      QTRY_VERIFY(qobject_cast<CalendarForm*>(QApplication::activeModalWidget()));
      auto* form = qobject_cast<CalendarForm*>(QApplication::activeModalWidget());
      seen = true;
      QTest::keyClick(form->findChild<QWidget*>(QStringLiteral("FrameCalendar")), Qt::Key_Return);
    });
    QCOMPARE(ShowCalendar(false), QStringLiteral("15.02.24"));
    // Shows that the lambda reached the dialog, as a failed check inside it would only return from
    // the lambda.
    QVERIFY(seen);
  }

  // The keyboard reaches every control in reading order; the grid takes the focus first.
  void tabOrder() {
    auto form = openCalendar({2024, 2, 15});
    // Keyboard focus exists only in an active window, so the test waits for activation before it
    // asks for the focus widget.
    QApplication::setActiveWindow(form.get());
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("FrameCalendar"));
    // Starting from the grid, six Tabs go once round and end on the grid again. Each Tab is sent
    // to whichever widget has the focus, so the order of this list matters.
    const char* order[] = {"cmdOK",   "cmdCancel", "cmbMonths",
                           "txtYear", "cmdToday",  "FrameCalendar"};
    for (const char* name : order) {
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
  }

  // Every control a keyboard user reaches has a name for the accessibility interface.
  void accessibleNames() {
    auto form = openCalendar({2024, 2, 15});
    for (const char* name : {"cmbMonths", "txtYear", "cmdToday", "FrameCalendar"})
      QVERIFY2(!form->findChild<QWidget*>(QString::fromLatin1(name))->accessibleName().isEmpty(),
               name);
    // The grid's name stays fixed and its description carries the selected date.
    QCOMPARE(form->findChild<QWidget*>(QStringLiteral("FrameCalendar"))->accessibleDescription(),
             QStringLiteral("15.02.2024"));
    QCOMPARE(form->findChild<QWidget*>(QStringLiteral("cmdToday"))->accessibleName(),
             QStringLiteral("Сегодня - 15.02.2024"));
    // Qt owns the returned interface, so the test must not delete it.
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(
        form->findChild<QWidget*>(QStringLiteral("FrameCalendar")));
    QCOMPARE(grid->text(QAccessible::Name), QStringLiteral("Календарь"));
    QCOMPARE(grid->text(QAccessible::Description), QStringLiteral("15.02.2024"));
    // A cell's visible text is only the day number, while its accessible name is the full date.
    QCOMPARE(QAccessible::queryAccessibleInterface(cell(*form, 17))->text(QAccessible::Name),
             QStringLiteral("15.02.2024"));
  }
};

}  // namespace ostrel::dialogs

// Supplies main with the QApplication that widgets need. The moc include after it is required
// because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(ostrel::dialogs::CalendarFormTest)
#include "calendar_form_test.moc"
