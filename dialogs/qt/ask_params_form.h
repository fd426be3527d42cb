#pragma once
// AskParamsForm: the modal dialog that asks the user for one or more text values
// (parameters), each a row of a caption and a field under a preface text, with tips, maximum
// lengths, password fields, masks, dates, validation rules, "Да"/"Нет" buttons and a check
// box for not asking again; and InputBox, its one-parameter entry point.
//
// The collections c... run in parallel, item i of each belonging to parameter i (0-based
// here); a shorter collection leaves the later parameters without that setting.

#include "dialogs/param_rules.h"
#include "engine/collection.h"

#include <QDialog>
#include <QList>
#include <QMargins>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>
#include <vector>

class QCheckBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollBar;
class QWidget;

namespace ostrel::ui {
class Clipboard;
class ScreenArea;
}  // namespace ostrel::ui

namespace ostrel::dialogs {

class AskParamsForm : public QDialog {
  Q_OBJECT
  Q_PROPERTY(QString IconId READ IconId CONSTANT)
public:
  explicit AskParamsForm(QWidget* parent = nullptr);
  ~AskParamsForm() override;

  QString sTitle;
  QString sPreface;
  QStringList cParams;
  QStringList cParamsTips;
  QList<int> cParamsMaxLength;
  std::vector<ValidationRule> cParamsLikeValidatingRule;
  QStringList cParamsMask;
  QStringList cParamsPasswordChar;
  bool bInputBoxMultiline = false;
  QString sClassifContextId;
  bool bYesNoStyle = false;
  // Before showing: the initial values in order. After OK: the entered texts in order, each
  // under its parameter's caption (a caption repeated from an earlier row: without a key).
  KeyedCollection<std::string> RetCollection;
  bool bOK = false;
  // Before showing: show the check box. After closing: the check box was checked.
  bool bNoDlgInFuture = false;
  QString sNoDlgInFutureCaption;
  bool bNoDlgInFutureDefaultValue = false;

  QString IconId() const { return QStringLiteral("Help"); }

  // Whether parameter index (1-based) asks for a date.
  bool IsDateParam(int index) const;
  // F4 and the double click in a field: the calendar for a date field, then the focus.
  void Classif(QWidget* field);

  // The seams; the Qt forms unless set. Not owned.
  void setScreenArea(const ui::ScreenArea* area) { m_screen = area; }
  void setClipboard(ui::Clipboard* clipboard) { m_clipboard = clipboard; }
  // The frame that the window system puts around the window (title bar and borders), fixed;
  // unless set, the window's own once the window system has framed it, before that the frame
  // of the window it belongs to, else the style's title bar.
  void setWindowFrame(const QMargins& frame) { m_fixedFrame = frame; }

  // Builds the rows from the public fields; done once, when the dialog is first shown.
  void load();

  int exec() override;
  void setVisible(bool visible) override;
  void done(int result) override;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  struct Row;
  void layoutFrame();
  void confirm();
  void leaveDateField(int index);
  bool isZeroDateAllowed(int index, const QString& text) const;
  QString fieldText(int index) const;
  QWidget* fieldWidget(int index) const;
  int spaceBelowFrame() const;
  int prefaceHeight(int width) const;
  QMargins windowFrame() const;
  // Sets the height for the frame (the natural height, or what the work area leaves, never
  // under the minimum) and places the framed window inside the work area, centred.
  void fitToWorkArea(const QMargins& frame);
  void ensureVisible(QWidget* widget);

  const ui::ScreenArea* m_screen = nullptr;
  ui::Clipboard* m_clipboard = nullptr;
  bool m_loaded = false;
  bool m_cursorSet = false;
  bool m_checkBoxShown = false;
  bool m_scrollShown = false;
  int m_innerHeight = 0;
  int m_rowHeight = 0;
  int m_naturalHeight = 0;
  std::optional<QMargins> m_fixedFrame;
  QMargins m_fittedFrame;  // the frame the window was last fitted for

  QLabel* m_preface = nullptr;
  QFrame* m_external = nullptr;
  QFrame* m_picture = nullptr;
  QFrame* m_internal = nullptr;
  QPlainTextEdit* m_multiLine = nullptr;
  QScrollBar* m_scroller = nullptr;
  QCheckBox* m_noDialog = nullptr;
  QFrame* m_delimiter = nullptr;
  QPushButton* m_ok = nullptr;
  QPushButton* m_cancel = nullptr;
  std::vector<Row> m_rows;
};

// Asks for one value. sValue holds the initial value and, on OK, the entered text. The
// check box shows when vNoDlgInFuture holds a value on entry; on return it holds whether it
// was checked (false when it was not shown). True when the user confirmed with OK.
bool InputBox(QString& sValue, const std::optional<QString>& vInitTitle = std::nullopt,
              const std::optional<QString>& vInitPreface = std::nullopt,
              const QString& sInitParam = QString(), std::optional<int> iInitMaxLen = std::nullopt,
              const std::optional<QString>& sInitTip = std::nullopt,
              const std::optional<ValidationRule>& vInitValidationRule = std::nullopt,
              const QString& sInitClassifContextId = QString(), bool bInitYesNoStyle = false,
              const std::optional<QString>& vMask = std::nullopt,
              std::optional<bool>* vNoDlgInFuture = nullptr,
              const QString& sInitNoDlgInFutureCaption = QString(),
              const QString& sInitPasswordChar = QString(), bool bInitMultiline = false,
              QWidget* parent = nullptr);

// The same on a dialog object the caller made (and may inspect or drive).
bool InputBox(AskParamsForm& form, QString& sValue, const std::optional<QString>& vInitTitle,
              const std::optional<QString>& vInitPreface, const QString& sInitParam,
              std::optional<int> iInitMaxLen, const std::optional<QString>& sInitTip,
              const std::optional<ValidationRule>& vInitValidationRule,
              const QString& sInitClassifContextId, bool bInitYesNoStyle,
              const std::optional<QString>& vMask, std::optional<bool>* vNoDlgInFuture,
              const QString& sInitNoDlgInFutureCaption, const QString& sInitPasswordChar,
              bool bInitMultiline);

}  // namespace ostrel::dialogs
