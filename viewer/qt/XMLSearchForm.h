#pragma once
// The search window: finds, in the document tree that the viewer window shows, the next element
// whose caption or name (optSearch(0)) or whose value (optSearch(1)) holds the text of
// txtSearch, letter case ignored and the pattern characters kept; selects the element's tree
// node and tells the viewer (OnSearchSuccess). Repeated clicks of cmdFind ("Поиск далее" once
// something was found) find the following hits; after the last one "Строка не найдена." and the
// next click starts at the top again. Compact until something is found; then txtFoundAt below
// shows what was found. Opened modally by the viewer window after it set fClient:
//
//   XMLSearchForm search(viewer);
//   search.fClient = viewer;
//   search.exec();
//
// The walk itself is TreeSearch (viewer/tree_search.h).

#include <QDialog>

#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace ostrel::viewer {

class TreeSearch;
class XMLViewForm;

class XMLSearchForm : public QDialog {
  Q_OBJECT
public:
  explicit XMLSearchForm(QWidget* parent = nullptr);
  ~XMLSearchForm() override;

  // The viewer window searched in; set before the window is shown, dropped when it closes.
  XMLViewForm* fClient = nullptr;

  // cmdFind: the next hit from the search position, or the message "Строка не найдена.".
  void search();
  bool foundMode() const;
  // What the window shows for the last hit; "" before one.
  QString foundText() const { return m_foundText; }

  // The window's inner heights, in pixels: without a hit (the top of txtFoundAt), and as a hit
  // first shows it (with txtFoundAt's height and a margin below it).
  int compactHeight() const;
  int foundHeight() const;

protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void done(int result) override;

private:
  // The window's load, at its first showing: found mode off, the size limits.
  void load();
  void setFoundMode(bool found);
  // The caption of cmdFind, txtFoundAt and lblFound for the found mode; the height adjusted
  // when the mode changed or the window is not yet shown.
  void showFoundMode(bool adjustHeight);
  void adjustHeight();
  // The controls at their design places, made room for their texts in the font in use.
  void placeControls();
  void layoutWidths();

  QLabel* lblSearch = nullptr;
  QLineEdit* txtSearch = nullptr;
  QGroupBox* fMode = nullptr;
  QRadioButton* optSearch[2] = {nullptr, nullptr};
  QPushButton* cmdFind = nullptr;
  QPushButton* cmdExit = nullptr;
  QLabel* lblFound = nullptr;
  QPlainTextEdit* txtFoundAt = nullptr;

  std::unique_ptr<TreeSearch> m_search;  // made at load, over fClient's document tree
  QString m_foundText;
  bool m_loaded = false;
  int m_minimumWidth = 0;
};

}  // namespace ostrel::viewer
