#include "apps/ostrel-view/view_folders.h"

#include "services/schemes_setting.h"

#include <QDir>

namespace ostrel::view {

QString absoluteFolder(const QString& folder) {
  if (folder.isEmpty()) return {};
  QString path = QDir::cleanPath(QDir::current().absoluteFilePath(folder));
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  return path;
}

Folders resolveFolders(const QString& givenSchemes, const QString& givenTemplates,
                       const QString& environmentSchemes, clsRegistry& registry, bool& notKept) {
  notKept = false;
  Folders folders;
  if (!givenSchemes.isEmpty()) {
    folders.schemesDir = absoluteFolder(givenSchemes);
    notKept = !saveSchemesDir(folders.schemesDir.toStdString(), registry) || notKept;
  } else if (!environmentSchemes.isEmpty()) {
    folders.schemesDir = absoluteFolder(environmentSchemes);
  } else {
    folders.schemesDir = QString::fromStdString(savedSchemesDir(registry));
  }
  if (!givenTemplates.isEmpty()) {
    folders.templatesDir = absoluteFolder(givenTemplates);
    notKept = !saveTemplatesDir(folders.templatesDir.toStdString(), registry) || notKept;
  } else {
    folders.templatesDir = QString::fromStdString(savedTemplatesDir(registry));
  }
  return folders;
}

bool keepFolders(const Folders& folders, clsRegistry& registry) {
  const bool schemes = saveSchemesDir(absoluteFolder(folders.schemesDir).toStdString(), registry);
  const bool templates =
      saveTemplatesDir(absoluteFolder(folders.templatesDir).toStdString(), registry);
  return schemes && templates;
}

}  // namespace ostrel::view
