// Writes pictures of the dialogs for the documentation: dialogs_screenshots OUTPUT_DIR.
// Not a test; run on the offscreen platform or under Xvfb (docs/screenshots were made with
// QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2).

#include "dialogs/clock.h"
#include "dialogs/qt/ask_params_form.h"
#include "dialogs/qt/calendar_form.h"
#include "platform/ui/screen.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>

#include <cstdio>

using namespace ostrel::dialogs;

namespace {

// Returns false without a message if the window is not exposed in time. Otherwise pending events
// are handled before the grab, so that the picture shows the finished layout. QPixmap takes the
// image format from the suffix of the path.
bool save(QWidget& window, const QString& path) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  QApplication::processEvents();
  const bool ok = window.grab().save(path);
  std::fprintf(stderr, "%s %s\n", ok ? "wrote" : "could not write", qPrintable(path));
  return ok;
}

bool calendar(const QDir& out) {
  FixedClock today(ostrel::CalendarDate{2024, 2, 15});
  // Set before the form is built, so that the picture does not depend on the day it is made.
  setClock(&today);
  ostrel::KeyedCollection<std::string> marks;
  marks.add("14.02.2024", "14.02.2024");
  marks.add("23.02.2024", "23.02.2024");
  CalendarForm form;
  form.collDatesToMark = &marks;
  form.show();
  // A greyed day of March selected.
  if (auto* cell = form.findChild<QLabel*>(QStringLiteral("LblDay(33)")))
    QTest::mouseClick(cell, Qt::LeftButton);
  // The result is kept rather than returned at once, because the clock must be reset on failure
  // too: it points to a local that ends with this function.
  const bool ok = save(form, out.filePath(QStringLiteral("calendar-february-2024.png")));
  setClock(nullptr);
  return ok;
}

bool viewerEdit(const QDir& out) {
  AskParamsForm form;
  form.sPreface = QStringLiteral("Введите новое значение элемента");
  form.cParams = {QString()};
  form.RetCollection.add("ООО \"Северная звезда\"");
  return save(form, out.filePath(QStringLiteral("params-viewer-edit.png")));
}

// The lists are matched by position, and the shorter ones leave the later rows without an entry.
// The third row, for example, has the tip for 8 digits, the length 8, a mask of eight places and
// the value "10702020".
void fillRows(AskParamsForm& form) {
  form.cParams = {QStringLiteral("Номер декларации"),
                  QStringLiteral("Дата выдачи"),
                  QStringLiteral("Код таможенного органа"),
                  QStringLiteral("Получатель"),
                  QStringLiteral("ИНН получателя"),
                  QStringLiteral("Пароль"),
                  QStringLiteral("Примечание")};
  form.cParamsTips = {QString(), QStringLiteral("F4 - календарь"), QStringLiteral("8 цифр")};
  // One limit for each of the seven rows; the first sample value, 8 + 1 + 6 + 1 + 7 characters,
  // fills its 23 exactly.
  form.cParamsMaxLength = {23, 10, 8, 100, 12, 20, 200};
  form.cParamsMask = {QString(), QString(), QStringLiteral("########")};
  form.cParamsPasswordChar = {QString(), QString(), QString(),
                              QString(), QString(), QStringLiteral("*")};
  for (const char* value : {"10702020/150224/0001234", "15.02.2024", "10702020",
                            "ООО \"Северная звезда\"", "2536123456", "секрет", ""})
    form.RetCollection.add(value);
}

bool rows(const QDir& out) {
  AskParamsForm form;
  form.sTitle = QStringLiteral("Реквизиты декларации");
  form.sPreface = QStringLiteral("Укажите реквизиты декларации, по которой формируется запрос.");
  fillRows(form);
  form.bNoDlgInFuture = true;
  return save(form, out.filePath(QStringLiteral("params-rows-with-date.png")));
}

bool longPreface(const QDir& out) {
  // A screen only 330 high, too low for the long preface and seven rows together. It is declared
  // before the form, which is given its address, and so outlives it.
  ostrel::ui::FixedScreenArea screen(ostrel::ui::ScreenRect{0, 0, 1024, 330});
  AskParamsForm form;
  form.setScreenArea(&screen);
  form.sPreface = QStringLiteral(
      "Документ будет подписан и отправлен в таможенный орган. Проверьте, что номер "
      "декларации, дата её выдачи и код таможенного органа указаны так, как они записаны в "
      "решении о выпуске товаров. Получатель и его ИНН должны совпадать с данными графы 8 "
      "декларации. Если сведения о получателе изменились после подачи декларации, сначала "
      "внесите изменения в декларацию, а затем повторите формирование запроса. Примечание "
      "попадёт в текст сопроводительного письма без изменений.");
  fillRows(form);
  form.bYesNoStyle = true;
  return save(form, out.filePath(QStringLiteral("params-long-preface-scroll.png")));
}

}  // namespace

int main(int argc, char** argv) {
  // Built before the argument check because QApplication takes its own options, such as -platform,
  // out of argc and argv; what remains is the output folder.
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialogs_screenshots OUTPUT_DIR\n");
    return 2;
  }
  // The folder must already exist: QDir does not create it, and saving into a missing one fails.
  const QDir out(QString::fromLocal8Bit(argv[1]));
  bool ok = calendar(out);
  // The call stands left of && so that a failed picture does not stop the later ones from being
  // made, while the exit code still becomes 1.
  ok = viewerEdit(out) && ok;
  ok = rows(out) && ok;
  ok = longPreface(out) && ok;
  return ok ? 0 : 1;
}
