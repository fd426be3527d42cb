#include "viewer/qt/show_viewer.h"

#include "viewer/folder_chooser.h"
#include "viewer/qt/XMLViewForm.h"
#include "viewer/qt/qt_folder_dialog.h"

#include <QGuiApplication>
#include <QObject>
#include <QScreen>

#include <memory>

namespace ostrel::viewer {

void openViewer(clsXMLViewer& engine, const ViewerOptions& options,
                std::function<void(const std::string&)> statusChanged,
                std::function<void(const std::string& sInitialDir)> closed) {
  if (!folderDialog()) setFolderDialog(&QtFolderDialog::instance());
  auto* form = new XMLViewForm(engine);
  form->setAttribute(Qt::WA_DeleteOnClose);
  form->sInitialDir = options.sInitialDir;
  form->sInitialFile = options.sInitialFile;
  form->bDisplayCheckResultsOnInitialFileLoad = options.bDisplayCheckResultsOnInitialFileLoad;
  QObject::connect(form, &XMLViewForm::StatusChanged, form,
                   [statusChanged = std::move(statusChanged)](const QString& sStatus) {
                     try {
                       if (statusChanged) statusChanged(sStatus.toStdString());
                     } catch (...) {
                       // A host's handler does not stop the display.
                     }
                   });
  // closed runs once the window and everything in it are gone, so that the host may release
  // the engine then.
  auto finalDir = std::make_shared<std::string>(options.sInitialDir);
  QObject::connect(form, &XMLViewForm::unloaded, form, [finalDir](const QString& sInitialDir) {
    *finalDir = sInitialDir.toStdString();
  });
  QObject::connect(form, &QObject::destroyed, [finalDir, closed = std::move(closed)] {
    try {
      if (closed) closed(*finalDir);
    } catch (...) {
      // The window is gone either way.
    }
  });
  form->Load();
  // Maximised; where no window manager maximises it, it covers the screen's work area.
  if (QScreen* screen = QGuiApplication::primaryScreen())
    form->setGeometry(screen->availableGeometry());
  form->showMaximized();
  form->raise();
  form->activateWindow();
}

}  // namespace ostrel::viewer
