/*
 * Puts masked and date input on a QLineEdit by taking its focus and key events before it does. For
 * each event the filter wraps the edit in a LineEditField and hands it to the mask or date rules,
 * which read and change the text through that interface. The field converts between the rules'
 * positions in characters and Qt's in UTF-16 units. A key goes first to the key-down rules, then
 * as a character to the key-press rules, and reaches the line edit only if neither used it up.
 */
#include "dialogs/qt/line_edit_field.h"

#include "dialogs/date_input.h"
#include "dialogs/masked_input.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace ostrel::dialogs {
namespace {

constexpr int kQtNoLimit = 32767;

// Position in characters of a position in UTF-16 units of the text.
int charPosition(const QString& text, int units) {
  int chars = 0;
  for (int i = 0; i < units && i < text.size(); ++i) {
    // A surrogate pair counts once, by its high half: in a text of "a", a pair and "b", unit
    // position 3 is character position 2.
    if (text.at(i).isLowSurrogate()) continue;
    ++chars;
  }
  return chars;
}

// Position in UTF-16 units of a position in characters of the text.
int unitPosition(const QString& text, int chars) {
  int units = 0;
  while (units < text.size() && chars > 0) {
    // The reverse step: for the same text, character position 2 gives 1 + 2 = 3 units. A position
    // past the end stops at the text's size.
    units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    --chars;
  }
  return units;
}

int shiftState(Qt::KeyboardModifiers modifiers) {
  int shift = 0;
  if (modifiers & Qt::ShiftModifier) shift |= kShiftMask;
  if (modifiers & Qt::ControlModifier) shift |= kCtrlMask;
  if (modifiers & Qt::AltModifier) shift |= kAltMask;
  return shift;
}

int keyCodeOf(int key) {
  switch (key) {
    case Qt::Key_Delete:
      return kKeyDelete;
    case Qt::Key_Backspace:
      return kKeyBackspace;
    case Qt::Key_Insert:
      return kKeyInsert;
    default:
      break;
  }
  return -1;  // a key the rules let pass
}

// The character a key types, as the rules see it: Ctrl with a letter gives its control code.
char32_t characterOf(const QKeyEvent& event) {
  const Qt::KeyboardModifiers modifiers = event.modifiers();
  // Ctrl+C gives 3 and Ctrl+V gives 22. Ctrl with Alt is left out because AltGr can arrive as that
  // pair and types ordinary characters.
  if ((modifiers & Qt::ControlModifier) && !(modifiers & Qt::AltModifier) &&
      event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
    return static_cast<char32_t>(event.key() - Qt::Key_A + 1);
  const QString text = event.text();
  if (text.isEmpty()) return 0;
  const QList<uint> points = text.toUcs4();
  return points.isEmpty() ? 0 : static_cast<char32_t>(points.front());
}

}  // namespace

std::string LineEditField::text() const { return m_edit.text().toStdString(); }

void LineEditField::setText(const std::string& text) {
  m_edit.setText(QString::fromStdString(text));
  // QLineEdit leaves the caret at the end after setText; the TextField interface wants it at the
  // start.
  m_edit.setCursorPosition(0);
}

int LineEditField::selectionStart() const {
  const QString text = m_edit.text();
  // Without a selection QLineEdit reports its start as -1, so the caret stands in.
  const int units = m_edit.hasSelectedText() ? m_edit.selectionStart() : m_edit.cursorPosition();
  return charPosition(text, units);
}

int LineEditField::selectionLength() const {
  if (!m_edit.hasSelectedText()) return 0;
  const QString text = m_edit.text();
  return charPosition(text, m_edit.selectionEnd()) - charPosition(text, m_edit.selectionStart());
}

void LineEditField::setSelection(int start, int length) {
  const QString text = m_edit.text();
  const int from = unitPosition(text, start);
  if (length <= 0) {
    m_edit.deselect();
    m_edit.setCursorPosition(from);
    return;
  }
  // The end is converted on its own, as a selected character may take two units; the length in
  // characters would fall short.
  m_edit.setSelection(from, unitPosition(text, start + length) - from);
}

int LineEditField::maxLength() const {
  const int length = m_edit.maxLength();
  // QLineEdit has no "unlimited" setting, so its default maximum stands for the interface's 0 in
  // both directions.
  return length >= kQtNoLimit ? 0 : length;
}

void LineEditField::setMaxLength(int length) {
  m_edit.setMaxLength(length <= 0 ? kQtNoLimit : length);
}

// Unlike a test of isVisible, isHidden does not turn true merely because a parent is hidden.
bool LineEditField::isLocked() const { return m_edit.isReadOnly() || m_edit.isHidden(); }

MaskedInputFilter::MaskedInputFilter(QLineEdit& edit, Kind kind, QString mask,
                                     ui::Clipboard& clipboard)
    : QObject(&edit),
      m_edit(edit),
      m_kind(kind),
      m_mask(kind == Kind::Date ? std::string(kDateMask) : mask.toStdString()),
      m_clipboard(clipboard) {
  // Pasting and dropping around the keys would bypass the template.
  edit.setContextMenuPolicy(Qt::NoContextMenu);
  edit.setAcceptDrops(false);
  // Text composed by an input method would arrive without key events.
  edit.setAttribute(Qt::WA_InputMethodEnabled, false);
  // The edit is also the filter's QObject parent, so the filter is deleted with it and m_edit does
  // not dangle.
  edit.installEventFilter(this);
}

bool MaskedInputFilter::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &m_edit) return false;
  LineEditField field(m_edit);
  switch (event->type()) {
    case QEvent::FocusIn: {
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      // Taken before the edit handles the event, which may move the caret or select the whole
      // text.
      const int start = field.selectionStart();
      const int length = field.selectionLength();
      // The line edit places its caret first; entering the field then decides.
      m_edit.event(event);
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) {
        // The window came back: the field was not entered, the caret stays.
        field.setSelection(start, length);
        return true;
      }
      if (m_kind == Kind::Date)
        DateEnter(field);
      else
        MaskEnter(field, m_mask);
      // The edit has already had the event through the direct call, which bypasses event filters;
      // returning false would deliver it twice.
      return true;
    }
    case QEvent::FocusOut: {
      m_edit.event(event);
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason) return true;
      // A date field without a leave action falls through to MaskLeave, with the date mask the
      // constructor stored.
      if (m_kind == Kind::Date && m_leaveAction)
        m_leaveAction();
      else
        MaskLeave(field, m_mask);
      return true;
    }
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      switch (key->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
          // These keys skip the rules, so that leaving the field and the dialog's own keys keep
          // working.
          return false;
        default:
          break;
      }
      int code = keyCodeOf(key->key());
      if (code >= 0) {
        int shift = shiftState(key->modifiers());
        if (m_kind == Kind::Date)
          DateKeyDown(field, code, shift, m_clipboard);
        else
          MaskKeyDown(field, m_mask, code, shift, m_clipboard);
        // The rules set the code to 0 when they have dealt with the key; otherwise it goes on as a
        // character below.
        if (code == 0) return true;
      }
      char32_t c = characterOf(*key);
      // Keys that type nothing, such as the arrows, are left to the line edit.
      if (c == 0) return false;
      if (m_kind == Kind::Date)
        DateKeyPress(field, c, m_clipboard);
      else
        MaskKeyPress(field, m_mask, c, m_clipboard);
      // A character the rules set to 0 is used up; any other goes to the line edit as a normal key
      // press.
      return c == 0;
    }
    default:
      break;
  }
  return false;
}

}  // namespace ostrel::dialogs
