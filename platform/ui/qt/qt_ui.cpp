/*
 * Shows messages as modal QMessageBox dialogs, drives the Qt override cursor and tells whether
 * windows can be seen at all. QtPrompter::show translates the message's icon, buttons and default
 * into Qt values, runs the box and translates the pressed button back; the switches in both
 * directions have to cover the same answers. displayAvailable looks at the environment first and
 * at the running application last, so it can be asked before a QApplication exists.
 */
#include "platform/ui/qt/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QString>

#include <cstdlib>
#include <string_view>

namespace ostrel::ui {
namespace {

QMessageBox::Icon toQtIcon(Icon icon) {
  switch (icon) {
    case Icon::Error:
      return QMessageBox::Critical;
    case Icon::Warning:
      return QMessageBox::Warning;
    case Icon::Information:
      return QMessageBox::Information;
    case Icon::Question:
      return QMessageBox::Question;
    case Icon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QMessageBox::StandardButton toQtButton(Answer answer) {
  switch (answer) {
    case Answer::Ok:
      return QMessageBox::Ok;
    case Answer::Cancel:
      return QMessageBox::Cancel;
    case Answer::Abort:
      return QMessageBox::Abort;
    case Answer::Retry:
      return QMessageBox::Retry;
    case Answer::Ignore:
      return QMessageBox::Ignore;
    case Answer::Yes:
      return QMessageBox::Yes;
    case Answer::No:
      return QMessageBox::No;
  }
  return QMessageBox::Ok;
}

QMessageBox::StandardButtons toQtButtons(Buttons buttons) {
  switch (buttons) {
    case Buttons::Ok:
      return QMessageBox::Ok;
    case Buttons::OkCancel:
      return QMessageBox::Ok | QMessageBox::Cancel;
    case Buttons::AbortRetryIgnore:
      return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case Buttons::YesNoCancel:
      return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Buttons::YesNo:
      return QMessageBox::Yes | QMessageBox::No;
    case Buttons::RetryCancel:
      return QMessageBox::Retry | QMessageBox::Cancel;
  }
  return QMessageBox::Ok;
}

// The captions of the box's buttons: the windows and messages are Russian, so are their
// buttons, whatever the locale and whether Qt's own translations are installed.
void setButtonCaptions(QMessageBox& box) {
  static const struct {
    QMessageBox::StandardButton button;
    const char* caption;
  } kCaptions[] = {
      {QMessageBox::Ok, "OK"},
      {QMessageBox::Cancel, "Отмена"},
      {QMessageBox::Yes, "Да"},
      {QMessageBox::No, "Нет"},
      {QMessageBox::Abort, "Прервать"},
      {QMessageBox::Retry, "Повтор"},
      {QMessageBox::Ignore, "Пропустить"},
  };
  // box.button gives nullptr for a button the box does not have, so one table serves every set of
  // buttons.
  for (const auto& entry : kCaptions)
    if (QAbstractButton* button = box.button(entry.button))
      button->setText(QString::fromUtf8(entry.caption));
}

// The answer that closing the box without a button means.
Answer escapeAnswer(Buttons buttons, Answer defaultAnswer) {
  switch (buttons) {
    case Buttons::OkCancel:
    case Buttons::YesNoCancel:
    case Buttons::RetryCancel:
      return Answer::Cancel;
    case Buttons::AbortRetryIgnore:
      return Answer::Abort;
    case Buttons::Ok:
      return Answer::Ok;
    // Yes/No has no neutral answer, so the message's own default stands in.
    case Buttons::YesNo:
      break;
  }
  return defaultAnswer;
}

Answer fromQtButton(int button, Buttons buttons, Answer defaultAnswer) {
  switch (button) {
    case QMessageBox::Ok:
      return Answer::Ok;
    case QMessageBox::Cancel:
      return Answer::Cancel;
    case QMessageBox::Abort:
      return Answer::Abort;
    case QMessageBox::Retry:
      return Answer::Retry;
    case QMessageBox::Ignore:
      return Answer::Ignore;
    case QMessageBox::Yes:
      return Answer::Yes;
    case QMessageBox::No:
      return Answer::No;
    // exec may return a value that is none of the buttons above, when the box closes without one;
    // the set of buttons then decides.
    default:
      break;
  }
  return escapeAnswer(buttons, defaultAnswer);
}

}  // namespace

Answer QtPrompter::show(const Message& message) {
  try {
    QMessageBox box(toQtIcon(message.icon), QString::fromStdString(message.title),
                    QString::fromStdString(message.text), toQtButtons(message.buttons),
                    QApplication::activeWindow());
    // The default button and the captions refer to buttons the constructor has just added, so both
    // steps come after it.
    box.setDefaultButton(toQtButton(message.defaultAnswer));
    setButtonCaptions(box);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    int button = box.exec();
    return fromQtButton(button, message.buttons, message.defaultAnswer);
  } catch (...) {
    // An exception while building or running the box is turned into the default answer, so the
    // caller gets an answer either way.
    return message.defaultAnswer;
  }
}

void QtWaitCursor::set() {
  // Qt stacks override cursors; pushing one only when there is none keeps the stack from growing
  // with repeated sets.
  if (!QGuiApplication::overrideCursor()) QGuiApplication::setOverrideCursor(Qt::WaitCursor);
}

void QtWaitCursor::reset() {
  while (QGuiApplication::overrideCursor()) QGuiApplication::restoreOverrideCursor();
}

bool isHeadlessPlatform(std::string_view name) {
  return name.starts_with("offscreen") || name.starts_with("minimal");
}

bool displayAvailable() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  // A variable that is set but empty counts as not set.
  if ((!x11 || !*x11) && (!wayland || !*wayland)) return false;
  if (const char* qpa = std::getenv("QT_QPA_PLATFORM"); qpa && isHeadlessPlatform(qpa))
    return false;
  // The cast fails for a missing application or a plain QCoreApplication, so platformName is asked
  // only when a GUI application exists; it catches a platform chosen on the command line rather
  // than in the environment.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) &&
      isHeadlessPlatform(QGuiApplication::platformName().toStdString()))
    return false;
  return true;
}

}  // namespace ostrel::ui
