#pragma once
// The viewer window: the XML files of one folder in a list at the bottom, the chosen file
// loaded, checked against its schema and shown as a tree with an element list, or as the file
// itself in a browser pane; the check strip between the toolbar and the tree. The display of a
// chosen file is deferred to a one-shot timer, and the working controls are disabled while it
// runs.

#include "driver/save_back.h"
#include "viewer/qt/tree_mode_toolbar.h"
#include "viewer/splitter.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class QAction;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QToolBar;
class QToolButton;
class QTreeView;

namespace ostrel {
class clsXMLViewer;
}  // namespace ostrel

namespace ostrel::viewer {

class BrowserViews;
class EditCommands;
class HtmlViewMenu;
class SplitterWidgets;
class TreeListViews;

class XMLViewForm : public QWidget {
  Q_OBJECT

public:
  // The engine must outlive the window.
  explicit XMLViewForm(clsXMLViewer& engine, QWidget* parent = nullptr);
  ~XMLViewForm() override;

  // Set by the host before Load; sInitialDir holds the folder last shown after the unload.
  std::string sInitialDir;
  std::string sInitialFile;
  bool bDisplayCheckResultsOnInitialFileLoad = false;
  clsXMLViewer& oXMLViewer;

  // The full path of the displayed file: the folder the file list shows, with "/", followed by
  // the selected line; the empty-folder marker file for the line "Каталог не содержит
  // XML-файлов"; "" when no line is selected.
  std::string CurrentFile() const;
  static QString IconId() { return QStringLiteral("PreviewDisk"); }

  // The window's load: start folder, splitter, toolbar, file list, view mode, pictures. Runs
  // once, before the window is shown.
  void Load();

  void FillFileList();
  void StartDisplayFile();
  void DisplayFile();
  void LoadFileIntoTree();
  void ClearViews();
  void SetBusy(bool b);
  void ApplyViewMode();
  void ShowCheckResultsWindow();
  // The search window, modal over this window (also Ctrl+F).
  void ShowSearchWindow();
  // The search window selected a tree node: the list shows it.
  void OnSearchSuccess();
  // What SaveChangesToFile did: there were no edits; the user declined the save, or the
  // writing over a file changed on disk; the file was written; the save failed (after its
  // message).
  enum class SaveOutcome { NothingToSave, Declined, Written, Failed };
  // Asks whether to save the edits into their file and writes them there.
  SaveOutcome SaveChangesToFile();
  // F7 in the file list: the members of the displayed container written into a chosen folder,
  // each with the location of its schema.
  void GenerateFilesWithSchemes();
  TreeListViews& views() { return *m_views; }
  EditCommands& editCommands() { return *m_edit; }
  // The browser controls and the graphical view, and the menu of its toolbar button.
  BrowserViews& browsers() { return *m_browsers; }
  HtmlViewMenu& htmlViewMenu() { return *m_htmlMenu; }

  // The index of the selected view-mode option; -1 when none is selected.
  int selectedViewMode() const;
  bool isBusy() const { return m_busy; }
  bool isUnloaded() const { return m_unloaded; }
  bool firstActivationDone() const { return m_activated; }
  // Whether the first activation opens the check results window.
  bool showsResultsOnActivate() const { return bShowResultsOnActivate; }
  bool isTopmost() const;
  // How many times the check results window was opened.
  int resultsWindowOpenings() const { return m_resultsWindowOpenings; }
  // The topmost state around a modal child window.
  void dropTopmost();
  void restoreTopmost();

  // The full settings key of the window's sub-key.
  static std::string settingsKey();

signals:
  // Progress of the display pipeline; "" when it ends.
  void StatusChanged(const QString& sStatus);
  // The window has closed and unloaded; sInitialDir is final.
  void unloaded(const QString& sInitialDir);
  // A display started by StartDisplayFile has ended and the controls work again.
  void displayFinished();

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void buildLayout();
  void buildToolbar();
  // The "Save" button: the edits saved, then the file checked again when the user wishes.
  void saveAndCheckAgain();
  void firstActivation();
  void Unload();
  void chooseFolder();
  void layoutPanes();
  // Shows a modal child window, the topmost state dropped meanwhile.
  void showChildWindow(const std::function<void()>& show);
  void emitStatus(const std::string& text);
  std::string selectedLine() const;

  // Controls, named as their objectName.
  QWidget* pctBrowser = nullptr;
  QWidget* pctTreeView = nullptr;
  QToolBar* tbTreeMode = nullptr;
  QWidget* pctCheckResults = nullptr;
  QWidget* m_paneArea = nullptr;
  QTreeView* tvXML = nullptr;
  QWidget* pctSplitterVert = nullptr;
  QTreeView* lvXML = nullptr;
  QWidget* pctHTMLView = nullptr;
  QWidget* pctViewMode = nullptr;
  QRadioButton* optViewMode[3] = {nullptr, nullptr, nullptr};
  QWidget* pctDirAndFiles = nullptr;
  QLineEdit* txtDir = nullptr;
  QToolButton* cmdFind = nullptr;
  QToolButton* cmdApply = nullptr;
  QListWidget* lstFiles = nullptr;
  QTimer tmrDisplayFile;

  TreeListViews* m_views = nullptr;  // the tree, the list and the check strip
  EditCommands* m_edit = nullptr;    // the editing commands of the tree and the list

  BrowserViews* m_browsers = nullptr;  // wbViewXML, wbHTMLView and the graphical view's state
  HtmlViewMenu* m_htmlMenu = nullptr;  // the menu of the toolbar button "HTMLView"
  TreeModeActions m_actions;           // the buttons of tbTreeMode, made at load

  // Window state.
  bool bShowResultsOnActivate = false;
  std::string sWorkDir;
  // The displayed file was read as a container (by its root name): F7 may write its members.
  bool m_displaysContainer = false;
  bool bModified = false;
  FileStamp m_displayedStamp;  // the displayed file on disk when it was loaded
  std::string sModifiedFile;
  std::string m_displayedFile;  // the file whose document the views show; "" when none
  std::string m_listedFolder;   // the folder the file list last listed, with "/"
  bool m_busy = false;
  bool m_loaded = false;
  bool m_firstFill = true;
  bool m_activated = false;
  bool m_activating = false;
  bool m_closeRequested = false;
  bool m_unloaded = false;
  bool m_focusTreeAfterDisplay = false;
  bool m_resultsAfterDisplay = false;
  int m_resultsWindowOpenings = 0;
  QPointer<QWidget> m_focusBeforeBusy;  // the control that had the focus when the display began

  std::unique_ptr<SplitterWidgets> m_splitterWidgets;
  clsSplitter cVSplitter;
};

}  // namespace ostrel::viewer
