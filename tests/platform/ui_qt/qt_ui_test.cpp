#include "platform/ui/qt/qt_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace ostrel::ui {
namespace {

// One offscreen application for the whole binary.
QApplication& application() {
  static int argc = 1;
  static char name[] = "ui_qt_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QApplication(argc, argv);
  }();
  return *app;
}

// Waits for the modal box, hands it to inspect, then clicks the button of that answer.
void closeBoxWith(QMessageBox::StandardButton button, std::function<void(QMessageBox&)> inspect) {
  auto* timer = new QTimer(&application());
  auto tries = std::make_shared<int>(0);
  QObject::connect(timer, &QTimer::timeout, timer, [=] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) {
      if (++*tries > 500) {  // no box at all: stop looking
        timer->stop();
        timer->deleteLater();
      }
      return;
    }
    timer->stop();
    timer->deleteLater();
    inspect(*box);
    if (QAbstractButton* b = box->button(button))
      b->click();
    else
      box->reject();
  });
  timer->start(10);
}

// The Qt box shows the title, text, icon, buttons and default of the message, and its
// answer is the button pressed.
TEST(QtPrompter, ShowsMessageAndReturnsPressedButton) {
  application();
  struct Case {
    const char* name;
    Icon icon;
    Buttons buttons;
    Answer defaultAnswer;
    QMessageBox::StandardButton press;
    QMessageBox::Icon qtIcon;
    QMessageBox::StandardButtons qtButtons;
    QMessageBox::StandardButton qtDefault;
    Answer answer;
    std::vector<std::string> captions;  // sorted
  };
  const std::vector<Case> cases = {
      {"error ok",
       Icon::Error,
       Buttons::Ok,
       Answer::Ok,
       QMessageBox::Ok,
       QMessageBox::Critical,
       QMessageBox::Ok,
       QMessageBox::Ok,
       Answer::Ok,
       {"OK"}},
      {"retry cancel",
       Icon::Warning,
       Buttons::RetryCancel,
       Answer::Retry,
       QMessageBox::Cancel,
       QMessageBox::Warning,
       QMessageBox::Retry | QMessageBox::Cancel,
       QMessageBox::Retry,
       Answer::Cancel,
       {"Отмена", "Повтор"}},
      {"abort retry ignore",
       Icon::Error,
       Buttons::AbortRetryIgnore,
       Answer::Retry,
       QMessageBox::Ignore,
       QMessageBox::Critical,
       QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
       QMessageBox::Retry,
       Answer::Ignore,
       {"Повтор", "Прервать", "Пропустить"}},
      {"yes no cancel",
       Icon::Question,
       Buttons::YesNoCancel,
       Answer::No,
       QMessageBox::Yes,
       QMessageBox::Question,
       QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
       QMessageBox::No,
       Answer::Yes,
       {"Да", "Нет", "Отмена"}},
      {"information",
       Icon::Information,
       Buttons::OkCancel,
       Answer::Cancel,
       QMessageBox::Ok,
       QMessageBox::Information,
       QMessageBox::Ok | QMessageBox::Cancel,
       QMessageBox::Cancel,
       Answer::Ok,
       {"OK", "Отмена"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Message m;
    m.text = "Каталог схем документов /x не существует";
    m.icon = c.icon;
    m.buttons = c.buttons;
    m.defaultAnswer = c.defaultAnswer;
    bool inspected = false;
    closeBoxWith(c.press, [&](QMessageBox& box) {
      inspected = true;
      EXPECT_EQ(box.windowTitle().toStdString(), "OstrelXMLViewer");
      EXPECT_EQ(box.text().toStdString(), m.text);
      EXPECT_EQ(box.icon(), c.qtIcon);
      EXPECT_EQ(box.standardButtons(), c.qtButtons);
      EXPECT_EQ(box.defaultButton(), box.button(c.qtDefault));
      EXPECT_TRUE(box.isModal());
      std::vector<std::string> captions;
      for (QAbstractButton* button : box.buttons())
        captions.push_back(button->text().toStdString());
      std::sort(captions.begin(), captions.end());
      EXPECT_EQ(captions, c.captions);
    });
    QtPrompter prompter;
    EXPECT_EQ(prompter.show(m), c.answer);
    EXPECT_TRUE(inspected);
  }
}

// The wait cursor does not nest: any number of sets is one override, one reset ends all,
// even overrides that others stacked.
TEST(QtWaitCursor, SetsOnceAndResetRestoresAll) {
  application();
  QtWaitCursor cursor;
  cursor.set();
  cursor.set();
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
  QGuiApplication::setOverrideCursor(Qt::CrossCursor);
  cursor.reset();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  cursor.reset();  // a reset without a set is harmless
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

// Platform names as Qt reports them or as QT_QPA_PLATFORM gives them, with options and fallbacks.
TEST(IsHeadlessPlatform, NamesWithOptionsAndFallbacks) {
  for (const char* name : {"offscreen", "minimal", "offscreen;xcb", "minimal:enable_fonts"})
    EXPECT_TRUE(isHeadlessPlatform(name)) << name;
  for (const char* name : {"xcb", "wayland", "xcb;offscreen", ""})
    EXPECT_FALSE(isHeadlessPlatform(name)) << name;
}

// Without DISPLAY and WAYLAND_DISPLAY, or on the offscreen platform, nobody can see a window.
TEST(DisplayAvailable, FollowsEnvironmentAndPlatform) {
  application();  // offscreen
  ::setenv("DISPLAY", ":99", 1);
  EXPECT_FALSE(displayAvailable());
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  EXPECT_FALSE(displayAvailable());
}

}  // namespace
}  // namespace ostrel::ui
