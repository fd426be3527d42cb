#pragma once
// The window in which a person gives ostrel-view its folders: the schema folder, without which
// documents are not checked and their elements show without descriptions, and the templates
// folder of the graphical view. Opened at a start that knows no schema folder, with the reason
// and the folder chooser for the schema folder, and on request (--folders) to change either.

#include "apps/ostrel-view/view_folders.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;

namespace ostrel::view {

// The toolkit's folder chooser: the folder chosen, or "" when cancelled.
using FolderChooser =
    std::function<QString(QWidget* parent, const QString& title, const QString& start)>;

class FoldersWindow : public QDialog {
  Q_OBJECT

public:
  // With noSchemesKnown the window says why it opened and offers the chooser for the schema
  // folder as soon as it is shown.
  FoldersWindow(const Folders& folders, bool noSchemesKnown, QWidget* parent = nullptr);

  // The folders as the fields hold them, absolute, with "/"; "" for an empty field.
  Folders folders() const;
  // The chooser the buttons open; QFileDialog's unless set.
  void setFolderChooser(FolderChooser chooser) { m_chooser = std::move(chooser); }

  // The text that says why the window opened.
  static QString noSchemesText();

protected:
  void showEvent(QShowEvent* event) override;

private:
  void choose(QLineEdit* field);

  QLineEdit* m_schemes = nullptr;
  QLineEdit* m_templates = nullptr;
  bool m_offerChooser = false;
  FolderChooser m_chooser;
};

}  // namespace ostrel::view
