#pragma once
// The text-field interface over a QLineEdit, and the event filter that gives a line edit the
// masked or the date input: entering, leaving and the keys of the field go to the rules of
// dialogs/masked_input.h and dialogs/date_input.h.

#include "dialogs/text_field.h"
#include "platform/ui/clipboard.h"

#include <QObject>
#include <QString>

#include <functional>
#include <string>

class QLineEdit;

namespace ostrel::dialogs {

class LineEditField : public TextField {
public:
  explicit LineEditField(QLineEdit& edit) : m_edit(edit) {}
  std::string text() const override;
  void setText(const std::string& text) override;
  int selectionStart() const override;
  int selectionLength() const override;
  void setSelection(int start, int length) override;
  int maxLength() const override;
  void setMaxLength(int length) override;
  bool isLocked() const override;

private:
  QLineEdit& m_edit;
};

// Attaches the masked input (mask not empty) or the date input to a line edit, which it
// watches as an event filter. The clipboard is not owned and must outlive the filter.
class MaskedInputFilter : public QObject {
  Q_OBJECT
public:
  enum class Kind { Mask, Date };
  MaskedInputFilter(QLineEdit& edit, Kind kind, QString mask, ui::Clipboard& clipboard);

  // What leaving the field does instead of MaskLeave (the dialog's date check). It is not
  // called when the focus leaves for another window or a menu.
  void setLeaveAction(std::function<void()> action) { m_leaveAction = std::move(action); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLineEdit& m_edit;
  Kind m_kind;
  std::string m_mask;
  ui::Clipboard& m_clipboard;
  std::function<void()> m_leaveAction;
};

}  // namespace ostrel::dialogs
