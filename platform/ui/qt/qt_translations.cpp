#include "platform/ui/qt/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>

namespace ostrel::ui {

bool installQtTranslations() {
  static bool installed = false;
  static bool toolkitFound = false;
  if (installed || !QCoreApplication::instance()) return toolkitFound;
  installed = true;
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  for (const char* catalogue : {"qtbase_ru", "qtwebengine_ru"}) {
    // Owned by the application: they stay for the whole run.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QString::fromLatin1(catalogue), folder)) {
      delete translator;
      continue;
    }
    QCoreApplication::installTranslator(translator);
    if (QLatin1String(catalogue) == QLatin1String("qtbase_ru")) toolkitFound = true;
  }
  return toolkitFound;
}

}  // namespace ostrel::ui
