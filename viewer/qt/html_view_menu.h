#pragma once
// The drop-down menu of the toolbar button "HTMLView": the graphical view's page saved,
// searched, previewed, printed or opened in the desktop's browser. Printing goes through the
// PrintDialogs seam, so that tests print to a PDF file without a printer or a dialog.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QLineEdit;
class QMenu;
class QPrinter;
class QWidget;

namespace ostrel::viewer {

class BrowserViews;

// The dialogs of printing: the Qt print and print preview dialogs, or a test's stand-in.
class PrintDialogs {
public:
  virtual ~PrintDialogs() = default;
  // Lets the user choose the printer and its options; false when cancelled.
  virtual bool choosePrinter(QPrinter& printer, QWidget* parent) = 0;
  // Shows the preview of what paint draws on a printer (it may be called more than once).
  virtual void preview(QPrinter& printer, const std::function<void(QPrinter*)>& paint,
                       QWidget* parent) = 0;
};
// The dialogs in use; nullptr restores the Qt ones.
void setPrintDialogs(PrintDialogs* dialogs);

class HtmlViewMenu : public QObject {
  Q_OBJECT
public:
  // The find bar is put at the top of findBarPane (a box layout), above the view.
  HtmlViewMenu(BrowserViews& views, QWidget* window, QWidget* findBarPane);
  ~HtmlViewMenu() override;

  // The menu, entries in order "SAVE", "FIND", "PRINTPREVIEW", "PRINT", "OPENINBROWSER" (the
  // keys are the entries' objectNames).
  QMenu* menu() const { return m_menu; }
  // Runs an entry by its key.
  void run(const QString& key);

  // Asks for the file a page is saved to ("" cancels); the Qt file dialog by default.
  void setSaveAsker(std::function<QString(const QString& suggested)> asker);
  // Called around a modal dialog (the window drops and restores its topmost state).
  void setModalHooks(std::function<void()> before, std::function<void()> after);
  // Whether a print started by "PRINT" is still running.
  bool printing() const { return m_printer != nullptr; }

signals:
  // A print of "PRINT" has ended.
  void printDone(bool success);

private:
  // Reports the end of a print of the graphical view, once that view has been made.
  void watchPrinting();
  void save();
  void find();
  void printPreview();
  void print();
  void openInBrowser();

  BrowserViews& m_views;
  QWidget* m_window;
  QMenu* m_menu;
  QWidget* m_findBar;
  QLineEdit* m_findText;
  std::unique_ptr<QPrinter> m_printer;  // the printer of a running print
  std::function<QString(const QString&)> m_saveAsker;
  std::function<void()> m_beforeModal;
  std::function<void()> m_afterModal;
};

}  // namespace ostrel::viewer
