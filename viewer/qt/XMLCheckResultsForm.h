#pragma once
// The check results window: every row of the engine's check-results table in a grid
// (GridResults), the full description of the current row below it (txtError), going to the
// element of a row in the viewer window (a double click, the row's "Показать" cell, or Enter
// without Shift anywhere in the window), and "Записать результаты в файл" (cmdToFile), which
// writes the table into XMLCheckResults.txt of a chosen folder in Windows-1251 with CR LF.
// The window reads the engine and changes nothing in it. Opened modally by the viewer window.

#include <QDialog>

#include <cstdint>
#include <functional>
#include <string>

class QPlainTextEdit;
class QPushButton;
class QTableView;
class QWidget;

namespace ostrel {
class clsXMLViewer;
}

namespace ostrel::viewer {

class CheckResultsModel;

class XMLCheckResultsForm : public QDialog {
  Q_OBJECT
public:
  // Chooses a folder: the prompt and the folder to start at; the chosen folder, or "" when none
  // was chosen.
  using FolderChooser =
      std::function<std::string(const std::string& prompt, const std::string& startDir)>;

  // currentFile is the viewer's displayed file, named in the caption.
  XMLCheckResultsForm(clsXMLViewer& engine, const std::string& currentFile,
                      QWidget* parent = nullptr);
  ~XMLCheckResultsForm() override;

  // Replaces the folder dialog of cmdToFile (tests script it).
  void setFolderChooser(FolderChooser chooser);

  QTableView* grid() const { return m_grid; }
  QPlainTextEdit* description() const { return m_description; }
  CheckResultsModel* model() const { return m_model; }

  // Goes to the element of the current row: nothing when the current cell is empty or the
  // element is not in the document tree; otherwise goToElement, and a maximised window goes
  // back to its normal size.
  void showElement();
  // Asks for a folder and writes the results file there; the path written, "" when none.
  std::string writeResultsToFile();

signals:
  // The viewer window brings the element with this lIndex into view (DisplayErrorItem).
  void goToElement(qint32 lIndex);

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

private:
  void onCurrentRowChanged(int row);
  void spreadColumns();

  clsXMLViewer& m_engine;
  CheckResultsModel* m_model;
  QTableView* m_grid;
  QPlainTextEdit* m_description;
  QWidget* m_commands;
  QPushButton* m_toFile;
  QPushButton* m_close;
  FolderChooser m_chooseFolder;
};

}  // namespace ostrel::viewer
