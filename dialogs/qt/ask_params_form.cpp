#include "dialogs/qt/ask_params_form.h"

#include "dialogs/date_input.h"
#include "dialogs/qt/calendar_form.h"
#include "dialogs/qt/caption_pictures.h"
#include "dialogs/qt/line_edit_field.h"
#include "platform/ui/prompter.h"
#include "platform/ui/qt/qt_clipboard.h"
#include "platform/ui/qt/qt_screen.h"
#include "platform/ui/qt/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QWindow>

#include <algorithm>

namespace ostrel::dialogs {
namespace {

// Measures in device-independent pixels.
constexpr int kGap = ui::px(120);  // g: the preface's top
constexpr int kPictureLeft = 2;    // pctExternal's left inside fExternal
constexpr int kPictureTop = kGap;  // pctExternal's top inside fExternal
constexpr int kLabelLeft = 8;      // the captions' left inside the rows
constexpr int kMinFieldWidth = 100;
constexpr int kMinWidth = 410;
constexpr int kDesignWidth = 500;
constexpr int kButtonGap = 4;
constexpr int kSmallStep = ui::px(300);
constexpr int kLargeStep = ui::px(600);

// A date field may keep this text without passing the date check when its row's tip contains it.
const QString kZeroDate = QStringLiteral("00.00.0000");

// Lets the parallel parameter lists be shorter than cParams: an index past the end gives the
// fallback instead of an invalid read.
template <class List>
auto itemOr(const List& list, int index, typename List::value_type fallback) {
  return index >= 0 && index < list.size() ? list.at(index) : fallback;
}

}  // namespace

// One parameter's row. The widgets belong to m_internal, their Qt parent, so copying a Row copies
// plain pointers and nothing here deletes them.
struct AskParamsForm::Row {
  QString caption;
  // Shown in brackets after the caption; it also decides whether the zero date is accepted.
  QString tip;
  QLabel* label = nullptr;
  // Created in multi-line mode too, but hidden there while m_multiLine takes the input.
  QLineEdit* field = nullptr;
  bool isDate = false;
  // Left edge of the field inside m_internal: a label 100 wide gives 2 * 8 + 100 = 116.
  int fieldLeft = kLabelLeft;
  // Position inside m_internal, independent of scrolling.
  int top = 0;
};

// Creates only what does not depend on the public fields. The nesting makes scrolling work:
// m_internal holds the rows and is moved up or down inside m_picture, which clips it, while
// m_external frames both the picture and the scroll bar.
AskParamsForm::AskParamsForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AskParamsForm"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  m_preface = new QLabel(this);
  m_preface->setObjectName(QStringLiteral("lblPreface"));
  m_preface->setWordWrap(true);
  m_preface->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_preface->setTextFormat(Qt::PlainText);

  m_external = new QFrame(this);
  m_external->setObjectName(QStringLiteral("fExternal"));
  m_external->setFrameShape(QFrame::StyledPanel);
  m_picture = new QFrame(m_external);
  m_picture->setObjectName(QStringLiteral("pctExternal"));
  m_internal = new QFrame(m_picture);
  m_internal->setObjectName(QStringLiteral("fInternal"));
  m_picture->installEventFilter(this);  // the wheel over the rows moves the scroll bar

  m_scroller = new QScrollBar(Qt::Vertical, m_external);
  m_scroller->setObjectName(QStringLiteral("VScroller"));
  m_scroller->setSingleStep(kSmallStep);
  m_scroller->setPageStep(kLargeStep);
  m_scroller->setAccessibleName(QStringLiteral("Прокрутка полей"));
  m_scroller->hide();
  // A scroll value of 40 puts the rows at y = -40, so the top 40 pixels are cut off by m_picture.
  connect(m_scroller, &QScrollBar::valueChanged, this,
          [this](int value) { m_internal->move(0, -value); });

  m_multiLine = new QPlainTextEdit(m_internal);
  m_multiLine->setObjectName(QStringLiteral("txtMultiLineParam"));
  // Tab leaves the editor instead of inserting a tab character, so the buttons stay reachable from
  // the keyboard.
  m_multiLine->setTabChangesFocus(true);
  m_multiLine->hide();

  m_noDialog = new QCheckBox(QStringLiteral("Не предлагать выбор в дальнейшем"), this);
  m_noDialog->setObjectName(QStringLiteral("chkNoDlgInFuture"));
  m_delimiter = new QFrame(this);
  m_delimiter->setObjectName(QStringLiteral("fDelim"));
  m_delimiter->setFrameShape(QFrame::HLine);
  m_delimiter->setFrameShadow(QFrame::Sunken);
  m_ok = new QPushButton(QStringLiteral("OK"), this);
  m_ok->setObjectName(QStringLiteral("cmdOK"));
  m_cancel = new QPushButton(QStringLiteral("Отмена"), this);
  m_cancel->setObjectName(QStringLiteral("cmdCancel"));
  // With auto-default on, QDialog could give Enter to a button by itself; load decides instead
  // whether OK is the default.
  m_ok->setAutoDefault(false);
  m_cancel->setAutoDefault(false);
  connect(m_ok, &QPushButton::clicked, this, &AskParamsForm::confirm);
  connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

  // Moving the focus by keyboard to a row outside the visible part scrolls that row into view. The
  // signal is application-wide, so widgets outside the rows are filtered out.
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
    if (now && m_internal->isAncestorOf(now)) ensureVisible(now);
  });
}

// Restores the cursor only if done has not already. The destructor also has to be defined here,
// where Row is complete, because m_rows is a vector of it.
AskParamsForm::~AskParamsForm() {
  if (m_cursorSet) QApplication::restoreOverrideCursor();
}

// Works on cParams and not on the rows, so it can be called before load. Index 1 reads cParams[0];
// an index out of range gives false.
bool AskParamsForm::IsDateParam(int index) const {
  if (index < 1 || index > cParams.size()) return false;
  return isDateCaption(cParams.at(index - 1).toStdString());
}

// The height of the wrapped preface at the given width, 0 without a preface. It measures the
// label, so the label's text must be set first.
int AskParamsForm::prefaceHeight(int width) const {
  if (sPreface.isEmpty()) return 0;
  return m_preface->heightForWidth(std::max(width, 1));
}

// Height needed under the frame; it must add up the same pieces that layoutFrame stacks there.
// With a check box 20 high, a delimiter of 3 and buttons of 24 it is 8 + 20 + 8 + 3 + 8 + 24 + 8 =
// 79, without the check box 8 + 24 + 8 = 40. m_checkBoxShown must be set before the call.
int AskParamsForm::spaceBelowFrame() const {
  int space = kGap;
  if (m_checkBoxShown)
    space += m_noDialog->sizeHint().height() + kGap + m_delimiter->sizeHint().height() + kGap;
  return space + m_ok->sizeHint().height() + kGap;
}

void AskParamsForm::load() {
  if (m_loaded) return;
  m_loaded = true;
  bOK = false;
  if (!m_screen) {
    static const ui::QtScreenArea qtScreen;
    m_screen = &qtScreen;
  }
  if (!m_clipboard) {
    static ui::QtClipboard qtClipboard;
    m_clipboard = &qtClipboard;
  }

  if (!sTitle.isEmpty())
    setWindowTitle(sTitle);
  else if (sPreface.isEmpty())
    setWindowTitle(QStringLiteral("Уточните следующие сведения"));
  else
    setWindowTitle(QString::fromUtf8(ui::kApplicationTitle));

  int width = kDesignWidth;
  m_preface->setText(sPreface);
  m_preface->setVisible(!sPreface.isEmpty());

  const int count = static_cast<int>(cParams.size());
  if (count != 1) bInputBoxMultiline = false;
  QLineEdit probe;
  m_rowHeight = probe.sizeHint().height();

  // Rows: caption (and tip), field; every field the parameter's caption as accessible name.
  int shortfall = 0;
  const int innerWidth = width - 2 * kGap - 2 * kPictureLeft - 2 * kPictureLeft;
  m_rows.clear();
  m_rows.reserve(static_cast<std::size_t>(count));
  QWidget* previous = nullptr;
  for (int i = 0; i < count; ++i) {
    Row row;
    row.caption = cParams.at(i);
    row.tip = itemOr(cParamsTips, i, QString());
    row.isDate = IsDateParam(i + 1);
    row.top = i * (m_rowHeight + kGap);
    row.label = new QLabel(m_internal);
    row.label->setObjectName(QStringLiteral("lblCaption(%1)").arg(i + 1));
    QString labelText = row.caption;
    if (!row.tip.isEmpty()) labelText += QStringLiteral(" (") + row.tip + QStringLiteral(")");
    row.label->setText(labelText);
    row.label->setTextFormat(Qt::PlainText);
    row.field = new QLineEdit(m_internal);
    row.field->setObjectName(QStringLiteral("txtParam(%1)").arg(i + 1));
    QWidget* field = row.field;
    if (bInputBoxMultiline) {
      row.field->hide();
      field = m_multiLine;
      m_multiLine->show();
    }
    if (labelText.isEmpty()) {
      row.label->hide();
      row.fieldLeft = kLabelLeft;
    } else {
      row.label->adjustSize();
      row.fieldLeft = 2 * kLabelLeft + row.label->width();
      row.label->setBuddy(field);
    }
    field->setAccessibleName(row.caption.isEmpty() ? (labelText.isEmpty() ? sPreface : labelText)
                                                   : row.caption);
    shortfall = std::max(shortfall, kMinFieldWidth - (innerWidth - row.fieldLeft - kLabelLeft));

    const int maxLength = itemOr(cParamsMaxLength, i, 0);
    if (maxLength > 0) row.field->setMaxLength(maxLength);
    if (!itemOr(cParamsPasswordChar, i, QString()).isEmpty())
      row.field->setEchoMode(QLineEdit::Password);
    const QString initial =
        i < static_cast<int>(RetCollection.count())
            ? QString::fromStdString(RetCollection.item(static_cast<std::size_t>(i) + 1))
            : QString();
    if (bInputBoxMultiline)
      m_multiLine->setPlainText(initial);
    else
      row.field->setText(initial);

    const QString mask = itemOr(cParamsMask, i, QString());
    if (!bInputBoxMultiline && row.isDate) {
      auto* filter =
          new MaskedInputFilter(*row.field, MaskedInputFilter::Kind::Date, QString(), *m_clipboard);
      filter->setLeaveAction([this, i] { leaveDateField(i); });
    } else if (!bInputBoxMultiline && !mask.isEmpty()) {
      new MaskedInputFilter(*row.field, MaskedInputFilter::Kind::Mask, mask, *m_clipboard);
    }
    field->installEventFilter(this);
    if (field == m_multiLine) m_multiLine->viewport()->installEventFilter(this);
    if (previous) setTabOrder(previous, field);
    previous = field;
    m_rows.push_back(row);
  }
  if (previous) setTabOrder(previous, m_ok);
  setTabOrder(m_ok, m_cancel);
  if (shortfall > 0) width += shortfall;

  // Heights.
  m_innerHeight = 0;
  if (!m_rows.empty())
    m_innerHeight = m_rows.back().top + (bInputBoxMultiline ? 5 * m_rowHeight : m_rowHeight);
  m_checkBoxShown = bNoDlgInFuture;
  m_noDialog->setVisible(m_checkBoxShown);
  m_delimiter->setVisible(m_checkBoxShown);
  if (!sNoDlgInFutureCaption.isEmpty()) m_noDialog->setText(sNoDlgInFutureCaption);
  m_noDialog->setChecked(bNoDlgInFutureDefaultValue);
  if (m_checkBoxShown) setTabOrder(m_cancel, m_noDialog);

  const int prefaceH = prefaceHeight(width - 2 * kGap);
  const int externalTop = sPreface.isEmpty() ? kGap : kGap + prefaceH + kGap / 2;
  const int below = spaceBelowFrame();
  const int firstRow = kPictureTop + m_rowHeight + kPictureTop + kPictureTop / 2;
  m_naturalHeight = externalTop + kPictureTop + m_innerHeight + kPictureTop + below;
  setMinimumSize(kMinWidth, externalTop + firstRow + below);

  if (bYesNoStyle) {
    m_ok->setText(QStringLiteral("Да"));
    m_cancel->setText(QStringLiteral("Нет"));
  }
  m_ok->setDefault(!bInputBoxMultiline);

  setProperty(kIconIdProperty, IconId());
  ApplyCaptionPictures(*this);

  resize(std::max(width, kMinWidth), m_naturalHeight);
  fitToWorkArea(windowFrame());
  layoutFrame();
  if (QWidget* first = fieldWidget(0)) first->setFocus(Qt::OtherFocusReason);
}

QMargins AskParamsForm::windowFrame() const {
  if (m_fixedFrame) return *m_fixedFrame;
  const auto framed = [](const QWidget* widget) {
    const QWindow* window = widget ? widget->windowHandle() : nullptr;
    return window && window->isVisible() ? window->frameMargins() : QMargins();
  };
  if (const QMargins own = framed(this); !own.isNull()) return own;
  // The window manager frames this dialog as it framed the window it belongs to.
  const QWidget* owner = parentWidget() ? parentWidget()->window() : QApplication::activeWindow();
  if (owner != this)
    if (const QMargins other = framed(owner); !other.isNull()) return other;
  const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
  return QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, this) + border,
                  border, border);
}

void AskParamsForm::fitToWorkArea(const QMargins& frame) {
  m_fittedFrame = frame;
  const ui::ScreenRect area = m_screen->workArea();
  const int frameWidth = frame.left() + frame.right();
  const int frameHeight = frame.top() + frame.bottom();
  const int height =
      std::max(std::min(m_naturalHeight, area.height - frameHeight), minimumHeight());
  if (height != this->height()) resize(width(), height);
  // A window wider or taller than the work area, frame included, starts at its left or top.
  const int outerWidth = width() + frameWidth;
  const int outerHeight = this->height() + frameHeight;
  const int x = outerWidth > area.width ? area.left : area.left + (area.width - outerWidth) / 2;
  const int y = outerHeight > area.height ? area.top : area.top + (area.height - outerHeight) / 2;
  // The position of a window is that of its frame.
  move(x, y);
}

// Derives every position from the current window size. Resize events before load find no rows and
// are ignored.
void AskParamsForm::layoutFrame() {
  if (!m_loaded) return;
  const int w = width();
  const int h = height();
  m_preface->setGeometry(kGap, kGap, w - 2 * kGap, prefaceHeight(w - 2 * kGap));
  const int externalTop = sPreface.isEmpty() ? kGap : kGap + m_preface->height() + kGap / 2;
  const int below = spaceBelowFrame();
  const int externalWidth = w - 2 * kGap;
  // The lower limit of 17 keeps the picture's height positive: 17 - 12 = 5.
  const int externalHeight = std::max(h - externalTop - below, 2 * kPictureTop + 1);
  m_external->setGeometry(kGap, externalTop, externalWidth, externalHeight);

  const int pictureWidth = externalWidth - 2 * kPictureLeft;
  const int pictureHeight = externalHeight - (3 * kPictureTop) / 2;
  m_picture->setGeometry(kPictureLeft, kPictureTop, pictureWidth, pictureHeight);

  // At the full height chosen in load the rows just fit and no bar appears; one pixel less brings
  // it up. The multi-line editor scrolls by itself and needs none.
  m_scrollShown = !bInputBoxMultiline && m_innerHeight > externalHeight - 2 * kPictureTop;
  const int scrollWidth = m_scroller->sizeHint().width();
  int innerWidth = pictureWidth - 2 * kPictureLeft;
  if (m_scrollShown) {
    innerWidth -= scrollWidth;
    m_scroller->setGeometry(externalWidth - scrollWidth - kPictureLeft, kPictureTop, scrollWidth,
                            pictureHeight);
    // At the maximum the last row's bottom meets the picture's bottom: rows of 300 in a picture of
    // 200 give 100. The limit at 0 matters when the bar shows although the rows fit, as with rows
    // of 82 in a frame of 97, whose picture is 85 high.
    m_scroller->setRange(0, std::max(0, m_innerHeight - pictureHeight));
    m_scroller->setPageStep(kLargeStep);
    m_scroller->show();
  } else {
    // Brings rows that were scrolled out at the top back before the bar disappears.
    m_scroller->setValue(0);
    m_scroller->hide();
  }
  // The negative scroll value keeps the current position across a resize.
  m_internal->setGeometry(0, m_scrollShown ? -m_scroller->value() : 0, innerWidth,
                          bInputBoxMultiline ? pictureHeight : m_innerHeight);
  for (const Row& row : m_rows) {
    const int fieldWidth = std::max(innerWidth - row.fieldLeft - kLabelLeft, 1);
    row.label->move(kLabelLeft, row.top + (m_rowHeight - row.label->height()) / 2);
    row.field->setGeometry(row.fieldLeft, row.top, fieldWidth, m_rowHeight);
    if (bInputBoxMultiline)
      m_multiLine->setGeometry(row.fieldLeft, row.top, fieldWidth,
                               std::max(pictureHeight - 2 * kPictureTop, m_rowHeight));
  }

  // From here downwards the sums must match spaceBelowFrame, or the buttons miss the bottom edge.
  int y = externalTop + externalHeight + kGap;
  if (m_checkBoxShown) {
    const QSize check = m_noDialog->sizeHint();
    m_noDialog->setGeometry(kGap, y, std::min(check.width(), externalWidth), check.height());
    y += check.height() + kGap;
    m_delimiter->setGeometry(kGap, y, externalWidth, m_delimiter->sizeHint().height());
    y += m_delimiter->height() + kGap;
  }
  const QSize okSize = m_ok->sizeHint().expandedTo(QSize(90, 0));
  const QSize cancelSize = m_cancel->sizeHint().expandedTo(QSize(90, 0));
  // The buttons align with the frame's right edge. For a window 500 wide and buttons of 90, Cancel
  // starts at 402 and OK at 308.
  const int cancelLeft = kGap + externalWidth - cancelSize.width();
  m_cancel->setGeometry(cancelLeft, y, cancelSize.width(), cancelSize.height());
  m_ok->setGeometry(cancelLeft - kButtonGap - okSize.width(), y, okSize.width(), okSize.height());
}

// Scrolls by the least amount that shows the widget. At value 0 with 100 visible, a field from 120
// to 142 moves the value to 42.
void AskParamsForm::ensureVisible(QWidget* widget) {
  if (!m_scrollShown) return;
  const int top = widget->mapTo(m_internal, QPoint(0, 0)).y();
  const int bottom = top + widget->height();
  const int visible = m_picture->height();
  int value = m_scroller->value();
  if (top < value) value = top;
  if (bottom > value + visible) value = bottom - visible;
  m_scroller->setValue(value);
}

// Index is 0-based; an index without a row gives null, which callers must test.
QWidget* AskParamsForm::fieldWidget(int index) const {
  if (index < 0 || index >= static_cast<int>(m_rows.size())) return nullptr;
  if (bInputBoxMultiline) return m_multiLine;
  return m_rows[static_cast<std::size_t>(index)].field;
}

// In single-line mode the index is not checked and must belong to an existing row.
QString AskParamsForm::fieldText(int index) const {
  if (bInputBoxMultiline) return m_multiLine->toPlainText();
  return m_rows[static_cast<std::size_t>(index)].field->text();
}

bool AskParamsForm::isZeroDateAllowed(int index, const QString& text) const {
  return text == kZeroDate && m_rows[static_cast<std::size_t>(index)].tip.contains(kZeroDate);
}

// Runs when a date field is left. If the dialog is no longer the active window nothing is checked,
// so a half-typed date survives a switch to another window. The result is not needed here, because
// confirm checks again.
void AskParamsForm::leaveDateField(int index) {
  Row& row = m_rows[static_cast<std::size_t>(index)];
  LineEditField field(*row.field);
  if (!isActiveWindow()) return;
  if (isZeroDateAllowed(index, row.field->text())) return;
  CheckDateInput(field, row.caption.toStdString(), true, true, true);
}

void AskParamsForm::Classif(QWidget* field) {
  if (!field) return;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    Row& row = m_rows[i];
    if (row.field != field || !row.isDate || bInputBoxMultiline) continue;
    // Ten characters is the length of a date with a four-digit year, such as 00.00.0000; any other
    // limit asks for the short year. An empty result means no date was chosen and leaves the text
    // alone.
    const QString date = ShowCalendar(row.field->maxLength() == 10, nullptr, this);
    if (!date.isEmpty()) row.field->setText(date);
    break;
  }
  field->setFocus(Qt::OtherFocusReason);
}

// Checks all rows before it stores anything, so a rejected value leaves RetCollection as it was
// and the dialog open. Without rows OK does nothing.
void AskParamsForm::confirm() {
  if (m_rows.empty()) return;
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    const int index = static_cast<int>(i);
    Row& row = m_rows[i];
    // An allowed zero date skips the date check only; the validation rule below still applies to
    // it.
    if (row.isDate && !bInputBoxMultiline && !isZeroDateAllowed(index, row.field->text())) {
      LineEditField field(*row.field);
      if (!CheckDateInput(field, row.caption.toStdString(), true, true, true)) {
        row.field->setFocus(Qt::OtherFocusReason);
        return;
      }
    }
    const ValidationRule rule =
        i < cParamsLikeValidatingRule.size() ? cParamsLikeValidatingRule[i] : ValidationRule{};
    // Read after the date check, so the rule sees the text that will be returned.
    const std::string text = fieldText(index).toStdString();
    if (!meetsRule(text, rule)) {
      ui::showMessage(invalidValueMessage(row.label->text().toStdString(), text),
                      ui::Icon::Warning);
      // The focus change also scrolls the row into view.
      if (QWidget* field = fieldWidget(index)) field->setFocus(Qt::OtherFocusReason);
      return;
    }
  }
  bOK = true;
  RetCollection = KeyedCollection<std::string>();
  for (std::size_t i = 0; i < m_rows.size(); ++i) {
    // A caption that an earlier row already has keeps its text too, at its place, unkeyed.
    std::string text = fieldText(static_cast<int>(i)).toStdString();
    // The first call gets a copy, because the text is still needed if the key is refused. Item i +
    // 1 thus stays the text of row i.
    if (!RetCollection.add(text, m_rows[i].caption.toStdString()))
      RetCollection.add(std::move(text));
  }
  accept();
}

int AskParamsForm::exec() {
  load();
  return QDialog::exec();
}

// Runs for OK and Cancel alike, so the check box's answer is reported even when the values are
// discarded.
void AskParamsForm::done(int result) {
  bNoDlgInFuture = m_checkBoxShown && m_noDialog->isChecked();
  if (m_cursorSet) {
    QApplication::restoreOverrideCursor();
    m_cursorSet = false;
  }
  QDialog::done(result);
}

void AskParamsForm::setVisible(bool visible) {
  // The rows are built before the window shows, so that they show with it.
  if (visible) load();
  QDialog::setVisible(visible);
}

void AskParamsForm::showEvent(QShowEvent* event) {
  // Override cursors form a stack, and a window can be shown more than once; the flag keeps one
  // push to one restore.
  if (!m_cursorSet) {
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    m_cursorSet = true;
  }
  QDialog::showEvent(event);
}

void AskParamsForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  layoutFrame();
}

void AskParamsForm::moveEvent(QMoveEvent* event) {
  QDialog::moveEvent(event);
  // The window manager has framed the window (it moves it to make room for the frame): fitted
  // again when the frame is not the one expected.
  if (m_loaded && isVisible() && windowFrame() != m_fittedFrame) fitToWorkArea(windowFrame());
}

bool AskParamsForm::eventFilter(QObject* watched, QEvent* event) {
  // Wheel events that the rows leave unhandled travel up to m_picture. They are consumed only
  // while there is a bar to move.
  if (watched == m_picture && event->type() == QEvent::Wheel) {
    if (m_scrollShown) QCoreApplication::sendEvent(m_scroller, event);
    return m_scrollShown;
  }
  QWidget* field = nullptr;
  // Must come before the general test: the viewport also lies inside m_internal, but Classif
  // should return the focus to the editor.
  if (watched == m_multiLine->viewport())
    field = m_multiLine;
  else if (auto* widget = qobject_cast<QWidget*>(watched);
           widget && m_internal->isAncestorOf(widget))
    field = widget;
  if (field) {
    if (event->type() == QEvent::KeyPress) {
      auto* key = static_cast<QKeyEvent*>(event);
      const auto modifiers =
          key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
      // Only the plain key counts, so Alt+F4 keeps its usual meaning.
      if (key->key() == Qt::Key_F4 && modifiers == Qt::NoModifier) {
        Classif(field);
        return true;
      }
    } else if (event->type() == QEvent::MouseButtonDblClick) {
      Classif(field);
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

// An optional argument without a value leaves the form's own setting in place, while the plain
// arguments mostly overwrite it. sValue changes only when the user confirms.
bool InputBox(AskParamsForm& form, QString& sValue, const std::optional<QString>& vInitTitle,
              const std::optional<QString>& vInitPreface, const QString& sInitParam,
              std::optional<int> iInitMaxLen, const std::optional<QString>& sInitTip,
              const std::optional<ValidationRule>& vInitValidationRule,
              const QString& sInitClassifContextId, bool bInitYesNoStyle,
              const std::optional<QString>& vMask, std::optional<bool>* vNoDlgInFuture,
              const QString& sInitNoDlgInFutureCaption, const QString& sInitPasswordChar,
              bool bInitMultiline) {
  if (vInitTitle) form.sTitle = *vInitTitle;
  if (vInitPreface) form.sPreface = *vInitPreface;
  form.cParams = QStringList{sInitParam};
  if (iInitMaxLen) form.cParamsMaxLength = QList<int>{*iInitMaxLen};
  if (sInitTip) form.cParamsTips = QStringList{*sInitTip};
  if (vInitValidationRule) form.cParamsLikeValidatingRule = {*vInitValidationRule};
  if (!sInitClassifContextId.isEmpty()) form.sClassifContextId = sInitClassifContextId;
  form.bYesNoStyle = bInitYesNoStyle;
  if (vMask && !vMask->isEmpty()) form.cParamsMask = QStringList{*vMask};
  // The value inside the optional does not matter here; its presence alone asks for the check box.
  form.bNoDlgInFuture = vNoDlgInFuture && vNoDlgInFuture->has_value();
  form.sNoDlgInFutureCaption = sInitNoDlgInFutureCaption;
  form.cParamsPasswordChar = QStringList{sInitPasswordChar};
  form.bInputBoxMultiline = bInitMultiline;
  form.RetCollection = KeyedCollection<std::string>();
  form.RetCollection.add(sValue.toStdString());
  form.exec();
  // Written after Cancel too.
  if (vNoDlgInFuture) *vNoDlgInFuture = form.bNoDlgInFuture;
  if (!form.bOK || form.RetCollection.empty()) return false;
  sValue = QString::fromStdString(form.RetCollection.item(1));
  return true;
}

bool InputBox(QString& sValue, const std::optional<QString>& vInitTitle,
              const std::optional<QString>& vInitPreface, const QString& sInitParam,
              std::optional<int> iInitMaxLen, const std::optional<QString>& sInitTip,
              const std::optional<ValidationRule>& vInitValidationRule,
              const QString& sInitClassifContextId, bool bInitYesNoStyle,
              const std::optional<QString>& vMask, std::optional<bool>* vNoDlgInFuture,
              const QString& sInitNoDlgInFutureCaption, const QString& sInitPasswordChar,
              bool bInitMultiline, QWidget* parent) {
  AskParamsForm form(parent);
  return InputBox(form, sValue, vInitTitle, vInitPreface, sInitParam, iInitMaxLen, sInitTip,
                  vInitValidationRule, sInitClassifContextId, bInitYesNoStyle, vMask,
                  vNoDlgInFuture, sInitNoDlgInFutureCaption, sInitPasswordChar, bInitMultiline);
}

}  // namespace ostrel::dialogs
