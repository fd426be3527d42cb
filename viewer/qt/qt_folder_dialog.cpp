#include "viewer/qt/qt_folder_dialog.h"

#include <QApplication>
#include <QFileDialog>

namespace ostrel::viewer {

QtFolderDialog& QtFolderDialog::instance() {
  static QtFolderDialog dialog;
  return dialog;
}

std::optional<std::string> QtFolderDialog::chooseFolder(const std::string& preselected,
                                                        const std::string& title) {
  const QString chosen = QFileDialog::getExistingDirectory(
      QApplication::activeWindow(), QString::fromStdString(title),
      QString::fromStdString(preselected), QFileDialog::ShowDirsOnly);
  if (chosen.isEmpty()) return std::nullopt;
  return chosen.toStdString();
}

}  // namespace ostrel::viewer
