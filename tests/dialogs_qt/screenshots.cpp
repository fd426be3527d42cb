// Writes pictures of the dialogs for the documentation: dialogs_screenshots OUTPUT_DIR.
// Not a test; run on the offscreen platform or under Xvfb.

#include "dialogs/clock.h"
#include "dialogs/qt/calendar_form.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QTest>

#include <cstdio>

using namespace ostrel::dialogs;

namespace {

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
  const bool ok = save(form, out.filePath(QStringLiteral("calendar-february-2024.png")));
  setClock(nullptr);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: dialogs_screenshots OUTPUT_DIR\n");
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  bool ok = calendar(out);
  return ok ? 0 : 1;
}
