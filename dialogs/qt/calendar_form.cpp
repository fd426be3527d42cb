#include "dialogs/qt/calendar_form.h"

#include "dialogs/clock.h"
#include "dialogs/date_input.h"
#include "dialogs/qt/caption_pictures.h"
#include "platform/ui/qt/twips.h"

#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

namespace ostrel::dialogs {
namespace {

// Twips to device-independent pixels.
using ui::px;

// Blue is for weekday headings and the selected cell's background, yellow for the selected day's
// number, red for weekends and grey for days outside the shown month.
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kGrey(128, 128, 128);
const QColor kRed(255, 0, 0);
const QColor kBlack(0, 0, 0);

// The position is the month number less one, and the combo box keeps the same order.
const char* const kMonthNames[12] = {"Январь",   "Февраль", "Март",   "Апрель",
                                     "Май",      "Июнь",    "Июль",   "Август",
                                     "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"};
// Weeks start on Monday, so columns 5 and 6 are the weekend; redraw and the headings rely on this.
const char* const kWeekdays[7] = {"ПН", "ВТ", "СР", "ЧТ", "ПТ", "СБ", "ВС"};
const char* const kWeekdayNames[7] = {"понедельник", "вторник", "среда",      "четверг",
                                      "пятница",     "суббота", "воскресенье"};

// Sets three colour roles because widgets differ in the one they draw text with: line edits use
// Text, labels WindowText and buttons ButtonText.
void makeBlueBold(QWidget& widget) {
  QFont font = widget.font();
  font.setBold(true);
  widget.setFont(font);
  QPalette palette = widget.palette();
  palette.setColor(QPalette::Text, kBlue);
  palette.setColor(QPalette::WindowText, kBlue);
  palette.setColor(QPalette::ButtonText, kBlue);
  widget.setPalette(palette);
}

}  // namespace

// The short form drops the century: 05.03.2024 becomes "05.03." plus "24", so 05.03.24. It relies
// on formatDate giving a two-digit day and month and the year last.
QString formatCalendarDate(const CalendarDate& date, bool longYear) {
  const QString text = QString::fromStdString(formatDate(date));
  return longYear ? text : text.left(6) + text.right(2);
}

// Places everything at fixed positions, connects the controls and only then shows today's month.
// The dates to mark are not known yet; the caller sets them afterwards.
CalendarForm::CalendarForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("CalendarForm"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  // Comes to 195 by 193 pixels, and the positions below are fixed to match.
  setFixedSize(px(2925), px(2895));

  m_tools = new QFrame(this);
  m_tools->setObjectName(QStringLiteral("pctTools"));
  m_tools->setGeometry(0, 0, width(), px(405));

  m_months = new QComboBox(m_tools);
  m_months->setObjectName(QStringLiteral("cmbMonths"));
  m_months->setAccessibleName(QStringLiteral("Месяц"));
  for (const char* name : kMonthNames) m_months->addItem(QString::fromUtf8(name));
  m_months->setMaxVisibleItems(12);
  m_months->setGeometry(px(90), 2, px(1425), px(405) - 4);
  makeBlueBold(*m_months);

  m_year = new QLineEdit(m_tools);
  m_year->setObjectName(QStringLiteral("txtYear"));
  m_year->setAccessibleName(QStringLiteral("Год"));
  m_year->setMaxLength(4);
  m_year->setAlignment(Qt::AlignCenter);
  m_year->setGeometry(px(1530), 2, px(585), px(405) - 4);
  makeBlueBold(*m_year);

  // udYear: two arrows beside the year box that step the year.
  auto* upDown = new QFrame(m_tools);
  upDown->setObjectName(QStringLiteral("udYear"));
  upDown->setGeometry(px(2115), 2, px(255), px(405) - 4);
  // The strip is 27 - 4 = 23 high, so the upper arrow gets 11 and the lower one the remaining 12.
  const int half = (px(405) - 4) / 2;
  m_yearUp = new QToolButton(upDown);
  m_yearUp->setObjectName(QStringLiteral("udYearUp"));
  m_yearUp->setArrowType(Qt::UpArrow);
  m_yearUp->setAccessibleName(QStringLiteral("Следующий год"));
  m_yearUp->setToolTip(m_yearUp->accessibleName());
  m_yearUp->setGeometry(0, 0, px(255), half);
  m_yearDown = new QToolButton(upDown);
  m_yearDown->setObjectName(QStringLiteral("udYearDown"));
  m_yearDown->setArrowType(Qt::DownArrow);
  m_yearDown->setAccessibleName(QStringLiteral("Предыдущий год"));
  m_yearDown->setToolTip(m_yearDown->accessibleName());
  m_yearDown->setGeometry(0, half, px(255), px(405) - 4 - half);
  for (QToolButton* b : {m_yearUp, m_yearDown}) {
    b->setFocusPolicy(Qt::NoFocus);  // the year box steps with Up and Down itself
    // Holding an arrow down keeps stepping the year.
    b->setAutoRepeat(true);
  }

  m_todayButton = new QToolButton(m_tools);
  m_todayButton->setObjectName(QStringLiteral("cmdToday"));
  m_todayButton->setText(QStringLiteral("~Restore~"));
  m_todayButton->setToolTip(QStringLiteral("Сегодня"));
  m_todayButton->setFocusPolicy(Qt::StrongFocus);
  m_todayButton->setAutoRaise(false);
  m_todayButton->setGeometry(px(2400), 2, width() - px(2400) - 4, px(405) - 4);
  setGraphicalStyle(*m_todayButton);

  m_frame = new QFrame(this);
  m_frame->setObjectName(QStringLiteral("FrameCalendar"));
  m_frame->setFrameShape(QFrame::StyledPanel);
  m_frame->setGeometry(px(75), px(405), px(2760), px(1965));
  // A frame takes no focus by default. This one does, so that the arrow keys can move the
  // selection without a box claiming them.
  m_frame->setFocusPolicy(Qt::StrongFocus);
  m_frame->setAccessibleName(QStringLiteral("Календарь"));
  {
    // The headings and day cells inherit the bold font from the frame.
    QFont font = m_frame->font();
    font.setBold(true);
    m_frame->setFont(font);
  }
  for (int column = 0; column < 7; ++column) {
    auto* heading = new QLabel(QString::fromUtf8(kWeekdays[column]), m_frame);
    heading->setObjectName(QStringLiteral("Label%1").arg(column + 1));
    heading->setAccessibleName(QString::fromUtf8(kWeekdayNames[column]));
    heading->setAlignment(Qt::AlignCenter);
    // Two pixels wider on each side than the day cells, with the same centre: 11 to 35 over a cell
    // from 13 to 33.
    heading->setGeometry(px(195 + 345 * column) - 2, px(120), px(300) + 4, px(240));
    QPalette palette = heading->palette();
    palette.setColor(QPalette::WindowText, column >= 5 ? kRed : kBlue);
    heading->setPalette(palette);
  }
  auto* line = new QFrame(m_frame);
  line->setObjectName(QStringLiteral("Line1"));
  line->setGeometry(px(180), px(375), px(2580) - px(180), 1);
  // The line is nothing but its filled background, one pixel high.
  line->setAutoFillBackground(true);
  {
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, kRed);
    line->setPalette(palette);
  }
  for (int i = 0; i < kCalendarCells; ++i) {
    auto* cell = new QLabel(m_frame);
    cell->setObjectName(QStringLiteral("LblDay(%1)").arg(i));
    cell->setAlignment(Qt::AlignCenter);
    // Without filling, the background colour that redraw gives the selected cell would not show.
    cell->setAutoFillBackground(true);
    // Seven cells to a row: cell 9 is column 2 of row 1, at x = 885 / 15 = 59 and y = 660 / 15 =
    // 44.
    cell->setGeometry(px(195 + 345 * (i % 7)), px(420 + 240 * (i / 7)), px(300), px(225));
    cell->installEventFilter(this);
    m_cells[static_cast<std::size_t>(i)] = cell;
  }

  m_ok = new QPushButton(QStringLiteral("ОК"), this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_ok->setDefault(true);
  m_ok->setAutoDefault(false);
  m_ok->setGeometry(px(450), px(2430), px(1170), px(375));
  m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  m_cancel->setAutoDefault(false);
  m_cancel->setGeometry(px(1665), px(2430), px(1170), px(375));

  setTabOrder(m_months, m_year);
  setTabOrder(m_year, m_todayButton);
  setTabOrder(m_todayButton, m_frame);
  setTabOrder(m_frame, m_ok);
  setTabOrder(m_ok, m_cancel);

  // The dialog sees the keys before its controls.
  for (QWidget* child : findChildren<QWidget*>()) child->installEventFilter(this);

  connect(m_ok, &QPushButton::clicked, this, [this] { takeDate(m_month.selectedDate()); });
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
  // Takes today's date and closes at once, whatever is selected in the grid.
  connect(m_todayButton, &QToolButton::clicked, this, [this] { takeDate(m_today); });
  connect(m_yearUp, &QToolButton::clicked, this, [this] { stepYear(1); });
  connect(m_yearDown, &QToolButton::clicked, this, [this] { stepYear(-1); });
  // showMonth sets this box itself, and m_updating keeps that from calling showMonth again. An
  // index below 0 means no entry is chosen.
  connect(m_months, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (m_updating || !isVisible() || index < 0) return;
    showMonth(index + 1, m_month.year());
  });
  // A half-typed year changes nothing; the fourth digit shows the new year and, through showMonth,
  // moves the focus to the grid.
  connect(m_year, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (m_updating || !isVisible()) return;
    static const QRegularExpression fourDigits(QStringLiteral("^[0-9]{4}$"));
    if (fourDigits.match(text).hasMatch()) showMonth(m_month.month(), text.toInt());
  });

  // Load.
  sDateResult.clear();
  // Read once, so the button and its tooltip agree even if the dialog stays open past midnight.
  m_today = clock().today();
  showMonth(m_today.month, m_today.year);  // the first display selects today
  m_todayButton->setToolTip(QStringLiteral("Сегодня - ") +
                            QString::fromStdString(formatDate(m_today)));
  setProperty(kIconIdProperty, QString());
  ApplyCaptionPictures(*this);
  m_todayButton->setAccessibleName(m_todayButton->toolTip());
}

// Changes the month first and then fills the boxes from m_month, not from the arguments, so they
// agree with the grid. m_updating must be set around this, because both boxes report the change
// back. The focus ends on the grid; a caller that wants it elsewhere must set it afterwards.
void CalendarForm::showMonth(int month, int year) {
  m_updating = true;
  m_month.showMonth(month, year, m_today.day);
  m_months->setCurrentIndex(m_month.month() - 1);
  // Padded to four digits, so year 987 reads 0987.
  m_year->setText(QStringLiteral("%1").arg(m_month.year(), 4, 10, QLatin1Char('0')));
  m_updating = false;
  redraw();
  m_frame->setFocus(Qt::OtherFocusReason);
}

// Sets each cell anew from m_month, so it can be called after any change without clearing anything
// first.
void CalendarForm::redraw() {
  for (int i = 0; i < kCalendarCells; ++i) {
    QLabel* cell = m_cells[static_cast<std::size_t>(i)];
    const CalendarDate date = m_month.cellDate(i);
    const std::string key = formatDate(date);
    cell->setText(QString::number(date.day));
    cell->setAccessibleName(QString::fromStdString(key));
    // The lookup uses the text of formatDate, so the collection's keys must have that form.
    // Without a collection no day is framed.
    const bool marked = collDatesToMark && collDatesToMark->contains(key);
    cell->setFrameShape(marked ? QFrame::Box : QFrame::NoFrame);
    // Starts from the frame's palette each time, so the colours of an earlier selection do not
    // linger.
    QPalette palette = m_frame->palette();
    if (i == m_month.selectedCell()) {
      palette.setColor(QPalette::Window, kBlue);
      palette.setColor(QPalette::WindowText, kYellow);
    } else {
      palette.setColor(QPalette::Window, m_frame->palette().color(QPalette::Window));
      QColor text = kBlack;
      // Grey goes before red: a Saturday of a neighbouring month is grey.
      if (m_month.cellPart(i) != CellPart::Shown)
        text = kGrey;
      else if (i % 7 >= 5)
        text = kRed;
      palette.setColor(QPalette::WindowText, text);
    }
    cell->setPalette(palette);
  }
  const QString selected = QString::fromStdString(formatDate(m_month.selectedDate()));
  setWindowTitle(QStringLiteral("Календарь - ") + selected);
  m_frame->setAccessibleDescription(selected);
}

void CalendarForm::selectCell(int cell) {
  m_month.selectCell(cell);
  redraw();
}

// The one place that fills sDateResult, which is why an empty result tells the caller that the
// dialog was cancelled.
void CalendarForm::takeDate(const CalendarDate& date) {
  sDateResult = formatCalendarDate(date, bUseLongYearDateFormat);
  accept();
}

// A step out of the years 1 to 9999 is ignored, so 9999 stays on Up. The focus is set last because
// showMonth has just moved it to the grid.
void CalendarForm::stepYear(int delta) {
  const int year = m_month.year() + delta;
  if (year >= 1 && year <= 9999) showMonth(m_month.month(), year);
  m_year->setFocus(Qt::OtherFocusReason);
}

void CalendarForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  redraw();  // the dates to mark may have been given after loading
  m_frame->setFocus(Qt::OtherFocusReason);
}

// Returns true when the key is used up; false passes it on to the control that was about to get
// it.
bool CalendarForm::handleKey(QObject* watched, const QKeyEvent& key) {
  const Qt::KeyboardModifiers modifiers =
      key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool inBoxes = watched == m_year || watched == m_months;
  switch (key.key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
      // PageUp moves forward in time and PageDown back, by a month or, with Ctrl, by a year. Other
      // modifiers leave the key to the control.
      const bool later = key.key() == Qt::Key_PageUp;
      // The step is tried on a copy. Only if it leads to another month or year does showMonth run,
      // which also brings the boxes into line.
      CalendarMonth target = m_month;
      if (modifiers == Qt::NoModifier)
        later ? target.nextMonth() : target.previousMonth();
      else if (modifiers == Qt::ControlModifier)
        later ? target.nextYear() : target.previousYear();
      else
        return false;
      if (target.month() != m_month.month() || target.year() != m_month.year())
        showMonth(target.month(), target.year());
      return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Down:
      // Tested before the general arrow handling, which leaves keys in the boxes alone. Elsewhere
      // Up and Down fall through and move the selection by the grid.
      if (watched == m_year) {
        stepYear(key.key() == Qt::Key_Up ? 1 : -1);
        return true;
      }
      [[fallthrough]];
    case Qt::Key_Left:
    case Qt::Key_Right: {
      // In the boxes the arrows keep their own use, such as moving the cursor in the year.
      if (inBoxes || modifiers != Qt::NoModifier) return false;
      if (key.key() == Qt::Key_Left) m_month.selectLeft();
      if (key.key() == Qt::Key_Right) m_month.selectRight();
      if (key.key() == Qt::Key_Up) m_month.selectUp();
      if (key.key() == Qt::Key_Down) m_month.selectDown();
      redraw();
      return true;
    }
    default:
      break;
  }
  return false;
}

// Sees events before the child widgets do. Keys are decided by handleKey alone; a left press on a
// day selects it, and a double click also takes it.
bool CalendarForm::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::KeyPress:
      return handleKey(watched, *static_cast<QKeyEvent*>(event));
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: {
      for (int i = 0; i < kCalendarCells; ++i) {
        if (watched != m_cells[static_cast<std::size_t>(i)]) continue;
        // Other mouse buttons are left to the cell and select nothing.
        if (static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) return false;
        selectCell(i);
        // The cell is selected first, so the date taken is the one under the mouse.
        if (event->type() == QEvent::MouseButtonDblClick) takeDate(m_month.selectedDate());
        return true;
      }
      break;
    }
    default:
      break;
  }
  return QDialog::eventFilter(watched, event);
}

// Blocks until the dialog closes. The form keeps only a pointer to the dates to mark, so the
// collection must stay alive during the call.
QString ShowCalendar(bool bUseLongYearDateFormat,
                     const KeyedCollection<std::string>* collDatesToMark, QWidget* parent) {
  CalendarForm form(parent);
  form.bUseLongYearDateFormat = bUseLongYearDateFormat;
  if (collDatesToMark) form.collDatesToMark = collDatesToMark;
  form.exec();
  return form.sDateResult;
}

}  // namespace ostrel::dialogs
