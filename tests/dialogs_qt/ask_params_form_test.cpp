#include "dialogs/qt/ask_params_form.h"

#include "dialogs/clock.h"
#include "dialogs/qt/calendar_form.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/prompter.h"
#include "platform/ui/screen.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace ostrel::dialogs {

namespace {

// Runs act on the dialog of type T once it is the active modal window.
template <class T>
void whenModal(std::function<void(T&)> act) {
  // The timer fires in the event loop of the dialog that the caller opens next, so whenModal must
  // come before the blocking call.
  QTimer::singleShot(0, qApp, [act] {
    // The window may not be active yet when the timer fires, so this waits. If it never is, the
    // macro returns from the lambda and act is not run.
    QTRY_VERIFY(qobject_cast<T*>(QApplication::activeModalWidget()));
    act(*qobject_cast<T*>(QApplication::activeModalWidget()));
  });
}

// Finds a widget by object name at any depth. It gives null for an unknown name, and callers use
// the result directly, so these tests depend on the form's object names.
template <class W>
W* child(QWidget& parent, const QString& name) {
  return parent.findChild<W*>(name);
}

// Types text of any script into the widget, one key event per character.
void typeText(QWidget* widget, const QString& text) {
  for (const QChar c : text) {
    // The key code is 0 and the character travels as the event's text, so Cyrillic needs no key of
    // its own.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(widget, &release);
  }
}

// The text of the latest message, or an empty string when none was shown, so that "no message" can
// be compared like a text.
std::string messageText(const ui::RecordingPrompter& prompter) {
  return prompter.messages().empty() ? std::string() : prompter.messages().back().text;
}

}  // namespace

class AskParamsFormTest : public QObject {
  Q_OBJECT

private:
  // Declared as members, so the screen and clipboard outlive the forms that get their addresses.
  ui::FixedScreenArea m_screen{ui::ScreenRect{0, 0, 1280, 1000}};
  ui::MemoryClipboard m_clipboard;
  ui::RecordingPrompter m_prompter;

  // A dialog over the test's screen and clipboard, with one row per caption.
  std::unique_ptr<AskParamsForm> makeForm(const QStringList& captions) {
    // The form is not loaded here: the tests still have to set their options before load() or
    // show().
    auto form = std::make_unique<AskParamsForm>();
    form->setScreenArea(&m_screen);
    form->setClipboard(&m_clipboard);
    form->cParams = captions;
    return form;
  }
  // Focus checks need an active window, so this waits until the form is one. A failed check
  // returns from this helper only, but still marks the test as failed.
  void showActive(AskParamsForm& form) {
    form.show();
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
  }

private slots:
  void init() {
    // The prompter is shared by all tests, so messages of an earlier one must go first.
    m_prompter.clear();
    ui::setProcessPrompter(&m_prompter);
  }
  void cleanup() {
    ui::setProcessPrompter(nullptr);
    // Runs after a failed test too. A test's clock is a local object, already gone by now, so the
    // pointer to it must not stay behind.
    setClock(nullptr);
  }

  void caption_data() {
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("preface");
    QTest::addColumn<QString>("expected");
    QTest::newRow("no title, no preface") << ""
                                          << ""
                                          << "Уточните следующие сведения";
    QTest::newRow("preface, no title") << ""
                                       << "Введите"
                                       << "OstrelXMLViewer";
    QTest::newRow("title") << "Реквизиты"
                           << "Введите"
                           << "Реквизиты";
  }

  // The window caption: the title, else by the preface.
  void caption() {
    QFETCH(QString, title);
    QFETCH(QString, preface);
    QFETCH(QString, expected);
    auto form = makeForm({QStringLiteral("Номер")});
    form->sTitle = title;
    form->sPreface = preface;
    // Fills the form without showing it, which is enough to read its caption and icon.
    form->load();
    QCOMPARE(form->windowTitle(), expected);
    QVERIFY(!form->windowIcon().isNull());
  }

  // The viewer's edit call: one field without a label under the preface, the value in it.
  void viewerCall() {
    QString value = QStringLiteral("старое");
    // Queued before InputBox, which returns only when the dialog has closed.
    whenModal<AskParamsForm>([](AskParamsForm& form) {
      QVERIFY(child<QLabel>(form, QStringLiteral("lblCaption(1)"))->isHidden());
      QCOMPARE(child<QLabel>(form, QStringLiteral("lblPreface"))->text(),
               QStringLiteral("Введите новое значение элемента"));
      QVERIFY(child<QCheckBox>(form, QStringLiteral("chkNoDlgInFuture"))->isHidden());
      auto* field = child<QLineEdit>(form, QStringLiteral("txtParam(1)"));
      QCOMPARE(field->text(), QStringLiteral("старое"));
      // With no visible label the preface serves as the field's accessible name.
      QCOMPARE(field->accessibleName(), QStringLiteral("Введите новое значение элемента"));
      // The typed text must replace the old value, not be added to it.
      field->selectAll();
      typeText(field, QStringLiteral("новое"));
      QTest::keyClick(field, Qt::Key_Return);  // OK is the default button
    });
    QVERIFY(InputBox(value, std::nullopt, QStringLiteral("Введите новое значение элемента")));
    QCOMPARE(value, QStringLiteral("новое"));
  }

  // Cancel leaves the value as it was.
  void cancelKeepsValue() {
    QString value = QStringLiteral("было");
    // Passing its address makes the check box appear; viewerCall passes none and finds the box
    // hidden.
    std::optional<bool> noMore = false;
    whenModal<AskParamsForm>([](AskParamsForm& form) {
      auto* check = child<QCheckBox>(form, QStringLiteral("chkNoDlgInFuture"));
      QVERIFY(!check->isHidden());
      QCOMPARE(check->text(), QStringLiteral("Не предлагать выбор в дальнейшем"));
      check->setChecked(true);
      QTest::keyClicks(child<QLineEdit>(form, QStringLiteral("txtParam(1)")), QStringLiteral("x"));
      QTest::keyClick(&form, Qt::Key_Escape);
    });
    QVERIFY(!InputBox(value, std::nullopt, std::nullopt, QStringLiteral("Имя"), std::nullopt,
                      std::nullopt, std::nullopt, QString(), false, std::nullopt, &noMore));
    QCOMPARE(value, QStringLiteral("было"));
    // Unlike the value, the state of the check box is handed back even after Cancel.
    QCOMPARE(noMore, std::optional<bool>(true));
  }

  void rules_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<bool>("isList");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");  // "" when the value passes
    // As a list, a value passes when one pattern matches it whole: "12" fits the first and "123"
    // the second, while "1" fits neither.
    const QStringList list{QStringLiteral("##"), QStringLiteral("###")};
    QTest::newRow("list: two digits") << "Код" << list << true << "12"
                                      << "";
    QTest::newRow("list: three digits") << "Код" << list << true << "123"
                                        << "";
    QTest::newRow("list: one digit")
        << "Код" << list << true << "1"
        << "В \"Код\" введено недопустимое значение [\"1\"]. Исправьте.";
    QTest::newRow("spaces") << "" << QStringList{QStringLiteral("#")} << false << "   "
                            << "Введено недопустимое значение [пробел]. Исправьте.";
    QTest::newRow("empty")
        << "Код" << QStringList{QStringLiteral("#")} << false << ""
        << "В \"Код\" введено недопустимое значение [пустое значение]. Исправьте.";
    QTest::newRow("empty pattern") << "Код" << QStringList{QString()} << false << "что угодно"
                                   << "";
  }

  // OK checks each value against its rule: the message, the focus, the dialog kept open.
  void rules() {
    QFETCH(QString, caption);
    QFETCH(QStringList, patterns);
    QFETCH(bool, isList);
    QFETCH(QString, text);
    QFETCH(QString, message);
    // The row under test is the second, which shows that rules are matched to rows by position.
    auto form = makeForm({QStringLiteral("Первый"), caption});
    ValidationRule rule;
    for (const QString& p : patterns) rule.patterns.push_back(p.toStdString());
    rule.isList = isList;
    // The first row's rule has no patterns, so its empty field passes.
    form->cParamsLikeValidatingRule = {ValidationRule{}, rule};
    showActive(*form);
    child<QLineEdit>(*form, QStringLiteral("txtParam(2)"))->setText(text);
    child<QPushButton>(*form, QStringLiteral("cmdOK"))->click();
    if (message.isEmpty()) {
      QVERIFY(m_prompter.messages().empty());
      QVERIFY(form->bOK);
      // Accepted values are found by the caption of their row.
      QCOMPARE(QString::fromStdString(*form->RetCollection.find(caption.toStdString())), text);
      QCOMPARE(form->RetCollection.count(), 2u);
      QVERIFY(!form->isVisible());
    } else {
      QCOMPARE(QString::fromStdString(messageText(m_prompter)), message);
      QCOMPARE(m_prompter.messages().back().icon, ui::Icon::Warning);
      QVERIFY(!form->bOK);
      QVERIFY(form->isVisible());
      // The focus may move only after the click has returned, so this waits for it.
      QTRY_COMPARE(QApplication::focusWidget(),
                   static_cast<QWidget*>(child<QLineEdit>(*form, QStringLiteral("txtParam(2)"))));
    }
  }

  void dates_data() {
    QTest::addColumn<QString>("tip");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("entered");
    // "00.00.0000" is no real date and passes only when the row's tip is that same text; the next
    // row has no tip and is refused.
    QTest::newRow("zero date with its tip") << "00.00.0000"
                                            << "00.00.0000"
                                            << ""
                                            << "00.00.0000";
    QTest::newRow("zero date without the tip") << ""
                                               << "00.00.0000"
                                               << "Неверная дата в графе \"Дата выдачи\""
                                               << "";
    QTest::newRow("two-digit year") << ""
                                    << "01.01.45"
                                    << ""
                                    << "01.01.2045";
    QTest::newRow("before 1900") << ""
                                 << "01.01.1899"
                                 << "Неверная дата в графе \"Дата выдачи\""
                                 << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
  }

  // A date row is checked on OK as the date input checks it.
  void dates() {
    QFETCH(QString, tip);
    QFETCH(QString, text);
    QFETCH(QString, message);
    QFETCH(QString, entered);
    auto form = makeForm({QStringLiteral("Дата выдачи")});
    // Tips belong to the rows by position, as the captions do.
    form->cParamsTips = {tip};
    form->load();
    child<QLineEdit>(*form, QStringLiteral("txtParam(1)"))->setText(text);
    // click() works on a form that is loaded but not shown.
    child<QPushButton>(*form, QStringLiteral("cmdOK"))->click();
    QCOMPARE(QString::fromStdString(messageText(m_prompter)), message);
    QCOMPARE(form->bOK, message.isEmpty());
    // The collection counts from 1. After a refusal there is no value to compare.
    if (form->bOK) QCOMPARE(QString::fromStdString(form->RetCollection.item(1)), entered);
  }

  // A date field takes the date input: the template on entering, dots stepped over, the
  // check with its message on leaving.
  void dateField() {
    auto form = makeForm({QStringLiteral("Дата выдачи"), QStringLiteral("Номер")});
    // Rows count from 1, and the caption alone decides, so this works before the form is loaded.
    QVERIFY(form->IsDateParam(1));
    QVERIFY(!form->IsDateParam(2));
    showActive(*form);
    auto* date = child<QLineEdit>(*form, QStringLiteral("txtParam(1)"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(date));
    // Getting the focus has already laid the template into the field.
    QCOMPARE(date->text(), QStringLiteral("  .  .    "));
    QTest::keyClicks(date, QStringLiteral("3102"));
    QCOMPARE(date->text(), QStringLiteral("31.02.    "));
    // 31.02.2024 is taken while it is typed; the check comes when Tab moves the focus away.
    QTest::keyClicks(date, QStringLiteral("2024"));
    QTest::keyClick(date, Qt::Key_Tab);
    QTRY_COMPARE(QString::fromStdString(messageText(m_prompter)),
                 QStringLiteral("Неверная дата в графе \"Дата выдачи\""));
    // The wrong date is cleared along with the message.
    QCOMPARE(date->text(), QString());
  }

  // A masked field types into its template.
  void maskedField() {
    auto form = makeForm({QStringLiteral("Телефон")});
    form->cParamsMask = {QStringLiteral("(###)###-##-##")};
    showActive(*form);
    auto* field = child<QLineEdit>(*form, QStringLiteral("txtParam(1)"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    // The ten digits fill the # places in turn: the 4 steps over the opening bracket, and the 1
    // over the closing one.
    QTest::keyClicks(field, QStringLiteral("4951234567"));
    QCOMPARE(field->text(), QStringLiteral("(495)123-45-67"));
  }

  // F4 in a date field opens the calendar; the date taken is written in full.
  void calendarFromF4() {
    // Fixes today, so that the calendar opens on 15.02.2024 and one step right gives the 16th
    // whatever the real date is.
    FixedClock today(CalendarDate{2024, 2, 15});
    setClock(&today);
    auto form = makeForm({QStringLiteral("Дата")});
    showActive(*form);
    auto* field = child<QLineEdit>(*form, QStringLiteral("txtParam(1)"));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
    // Must be queued before F4, since the calendar opens inside that key event and holds it up
    // until it closes.
    whenModal<CalendarForm>([](CalendarForm& calendar) {
      QTest::keyClick(calendar.findChild<QWidget*>(QStringLiteral("FrameCalendar")), Qt::Key_Right);
      QTest::keyClick(calendar.findChild<QWidget*>(QStringLiteral("FrameCalendar")),
                      Qt::Key_Return);
    });
    QTest::keyClick(field, Qt::Key_F4);
    QCOMPARE(field->text(), QStringLiteral("16.02.2024"));
    // Asks the form for its own focus widget, which does not depend on the window being active
    // again after the calendar.
    QTRY_COMPARE(form->focusWidget(), static_cast<QWidget*>(field));
  }

  // A preface taller than the work area shortens the rows' frame and shows the scroll bar;
  // never with a multi-line field.
  void longPreface_data() {
    QTest::addColumn<bool>("multiline");
    QTest::newRow("rows") << false;
    QTest::newRow("multi-line") << true;
  }
  void longPreface() {
    QFETCH(bool, multiline);
    // Declared before the form, so it outlives the form that points to it.
    ui::FixedScreenArea small(ui::ScreenRect{0, 0, 800, 300});
    auto form =
        makeForm(multiline ? QStringList{QStringLiteral("Текст")}
                           : QStringList{QStringLiteral("Первый"), QStringLiteral("Второй"),
                                         QStringLiteral("Третий"), QStringLiteral("Четвёртый"),
                                         QStringLiteral("Пятый"), QStringLiteral("Шестой")});
    // Replaces the area set by makeForm, before load() lays out the form within it.
    form->setScreenArea(&small);
    form->bInputBoxMultiline = multiline;
    form->sPreface = QString(QStringLiteral("Очень длинное пояснение. ")).repeated(15);
    form->load();
    QVERIFY(form->height() <= 300);
    auto* scroller = child<QScrollBar>(*form, QStringLiteral("VScroller"));
    // The form is not shown yet, so isVisible() would be false in both cases; isHidden() tells
    // whether the bar itself was hidden.
    QCOMPARE(!scroller->isHidden(), !multiline);
    if (!multiline) {
      QVERIFY(scroller->maximum() > 0);
      // A field that the keyboard reaches below the visible part is scrolled into view.
      showActive(*form);
      auto* last = child<QLineEdit>(*form, QStringLiteral("txtParam(6)"));
      // Moves the focus as the Tab key would, to the last row, which starts below the visible
      // part.
      last->setFocus(Qt::TabFocusReason);
      QTRY_VERIFY(scroller->value() > 0);
      auto* internal = child<QWidget>(*form, QStringLiteral("fInternal"));
      // Scrolling moves the inner frame up by the value of the bar.
      QCOMPARE(internal->y(), -scroller->value());
      // The field's lower edge in the coordinates of the visible frame, which it must not exceed
      // after scrolling.
      const int bottom = last->mapTo(child<QWidget>(*form, QStringLiteral("pctExternal")),
                                     QPoint(0, last->height()))
                             .y();
      QVERIFY(bottom <= child<QWidget>(*form, QStringLiteral("pctExternal"))->height());
    }
  }

  // The window's frame counts: with a preface taller than the work area, the framed window,
  // and with it OK and "Отмена", stay inside the work area (here below a 40-pixel panel).
  void longPrefaceFramed_data() {
    QTest::addColumn<QMargins>("frame");
    QTest::newRow("no frame") << QMargins();
    QTest::newRow("title bar and borders") << QMargins(4, 30, 4, 4);
  }
  void longPrefaceFramed() {
    QFETCH(QMargins, frame);
    const ui::ScreenRect area{0, 40, 800, 300};
    ui::FixedScreenArea small(area);
    auto form = makeForm({QStringLiteral("Первый"), QStringLiteral("Второй"),
                          QStringLiteral("Третий"), QStringLiteral("Четвёртый")});
    form->setScreenArea(&small);
    form->setWindowFrame(frame);
    form->sPreface = QString(QStringLiteral("Очень длинное пояснение. ")).repeated(25);
    form->load();
    const int clientTop = form->y() + frame.top();
    QVERIFY(form->y() >= area.top);
    QVERIFY(clientTop + form->height() + frame.bottom() <= area.top + area.height);
    for (const char* name : {"cmdOK", "cmdCancel"}) {
      const QRect button = child<QPushButton>(*form, QLatin1String(name))->geometry();
      QVERIFY2(button.top() >= 0 && button.bottom() < form->height(), name);
    }
    QVERIFY(!child<QScrollBar>(*form, QStringLiteral("VScroller"))->isHidden());
  }

  // Enter in the multi-line field starts a new line instead of confirming.
  void multilineEnter() {
    auto form = makeForm({QStringLiteral("Текст")});
    form->bInputBoxMultiline = true;
    showActive(*form);
    auto* text = child<QPlainTextEdit>(*form, QStringLiteral("txtMultiLineParam"));
    QVERIFY(child<QLineEdit>(*form, QStringLiteral("txtParam(1)"))->isHidden());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
    typeText(text, QStringLiteral("а"));
    // In a single-line field this key presses the default button, as viewerCall shows.
    QTest::keyClick(text, Qt::Key_Return);
    typeText(text, QStringLiteral("б"));
    QVERIFY(form->isVisible());
    QVERIFY(!form->bOK);
    child<QPushButton>(*form, QStringLiteral("cmdOK"))->click();
    QVERIFY(form->bOK);
    QCOMPARE(QString::fromStdString(form->RetCollection.item(1)), QStringLiteral("а\nб"));
  }

  // "Да"/"Нет", the check box caption and default, and its state after closing.
  void yesNoAndCheckBox() {
    auto form = makeForm({QStringLiteral("Номер")});
    form->bYesNoStyle = true;
    // Asks for the check box before the form is shown and holds its state after closing.
    form->bNoDlgInFuture = true;
    form->sNoDlgInFutureCaption = QStringLiteral("Больше не спрашивать");
    form->bNoDlgInFutureDefaultValue = true;
    showActive(*form);
    QCOMPARE(child<QPushButton>(*form, QStringLiteral("cmdOK"))->text(), QStringLiteral("Да"));
    QCOMPARE(child<QPushButton>(*form, QStringLiteral("cmdCancel"))->text(), QStringLiteral("Нет"));
    auto* check = child<QCheckBox>(*form, QStringLiteral("chkNoDlgInFuture"));
    QCOMPARE(check->text(), QStringLiteral("Больше не спрашивать"));
    QVERIFY(check->isChecked());
    child<QPushButton>(*form, QStringLiteral("cmdCancel"))->click();
    QVERIFY(!form->bOK);
    QVERIFY(form->bNoDlgInFuture);
  }

  // Rows, tips, the buddy labels, the 100-pixel minimum field and the tab order.
  void rowsAndKeyboard() {
    // The second caption is long enough to leave its field little room, which tests the minimum
    // width.
    auto form = makeForm({QStringLiteral("Номер"),
                          QStringLiteral("Очень длинное наименование графы, которое занимает "
                                         "почти всю ширину окна и даже больше")});
    // The tips and lengths cover the first row only; the lists may be shorter than the captions.
    form->cParamsTips = {QStringLiteral("до 5 цифр")};
    form->cParamsMaxLength = {5};
    form->cParamsPasswordChar = {QString(), QStringLiteral("*")};
    // Values added before loading fill the rows in order. The second row has none and starts
    // empty.
    form->RetCollection.add("12");
    showActive(*form);
    auto* label = child<QLabel>(*form, QStringLiteral("lblCaption(1)"));
    auto* first = child<QLineEdit>(*form, QStringLiteral("txtParam(1)"));
    auto* second = child<QLineEdit>(*form, QStringLiteral("txtParam(2)"));
    // The label joins the caption and the tip, while the accessible name below is the caption
    // alone.
    QCOMPARE(label->text(), QStringLiteral("Номер (до 5 цифр)"));
    QCOMPARE(label->buddy(), static_cast<QWidget*>(first));
    QCOMPARE(first->accessibleName(), QStringLiteral("Номер"));
    // What a screen reader is told.
    QCOMPARE(QAccessible::queryAccessibleInterface(first)->text(QAccessible::Name),
             QStringLiteral("Номер"));
    QCOMPARE(
        QAccessible::queryAccessibleInterface(child<QPushButton>(*form, QStringLiteral("cmdOK")))
            ->text(QAccessible::Name),
        QStringLiteral("OK"));
    QCOMPARE(first->text(), QStringLiteral("12"));
    QCOMPARE(first->maxLength(), 5);
    QCOMPARE(second->text(), QString());
    QCOMPARE(second->echoMode(), QLineEdit::Password);
    QVERIFY(second->width() >= 100);
    QVERIFY(second->geometry().top() > first->geometry().top());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(first));
    const char* order[] = {"txtParam(2)", "cmdOK", "cmdCancel"};
    for (const char* name : order) {
      // The key goes to whatever has the focus now, so the loop follows the real tab order from
      // the first field.
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
      QTRY_COMPARE(QApplication::focusWidget()->objectName(), QString::fromLatin1(name));
    }
  }

  // Two rows with one caption both return their texts, in order.
  void repeatedCaption() {
    auto form = makeForm({QStringLiteral("Код"), QStringLiteral("Код")});
    form->RetCollection.add("1");
    form->RetCollection.add("2");
    form->load();
    child<QPushButton>(*form, QStringLiteral("cmdOK"))->click();
    QVERIFY(form->bOK);
    // Still two: the returned values replace the initial ones and are not added to them.
    QCOMPARE(form->RetCollection.count(), 2u);
    // A lookup by the shared caption gives the first row; the second can be reached by its number.
    QCOMPARE(QString::fromStdString(*form->RetCollection.find("Код")), QStringLiteral("1"));
    QCOMPARE(QString::fromStdString(form->RetCollection.item(2)), QStringLiteral("2"));
  }

  // With no parameters OK does nothing.
  void noParameters() {
    auto form = makeForm({});
    showActive(*form);
    child<QPushButton>(*form, QStringLiteral("cmdOK"))->click();
    QVERIFY(form->isVisible());
    QVERIFY(!form->bOK);
  }
};

}  // namespace ostrel::dialogs

QTEST_MAIN(ostrel::dialogs::AskParamsFormTest)
#include "ask_params_form_test.moc"
