#pragma once
// The viewer window: the XML files of one folder in a list at the bottom, the chosen file
// loaded, checked against its schema and shown as a tree with an element list, or as the file
// itself in a browser pane; the check strip between the toolbar and the tree. The display of a
// chosen file is deferred to a one-shot timer, and the working controls are disabled while it
// runs.

#include "driver/mdlProgUtils.h"
#include "viewer/splitter.h"

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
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
class clsTreeNode;
class clsXMLViewer;
namespace xml {
class Document;
}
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
  // Asks whether to save the edits into their file and writes them there; false when there were
  // none, when declined and when the save failed (with its message).
  bool SaveChangesToFile();
  // F7 in the file list: the members of the displayed container written into a chosen folder,
  // each with the location of its schema.
  void GenerateFilesWithSchemes();
  // Brings an element into view in the tree and the list, with its check message.
  void DisplayErrorItem(clsTreeNode& ctnItem);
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

protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void buildLayout();
  void buildToolbar();
  // A toolbar button's command, by its key in upper case.
  void toolbarCommand(const QString& key);
  // The "Save" button: the edits saved, then the file checked again when the user wishes.
  void saveAndCheckAgain();
  void firstActivation();
  void Unload();
  void chooseFolder();
  // The steps of LoadFileIntoTree: a plain document read in one pass (false when it must be
  // loaded as a tree), and the document loaded as a tree, unpacked when it is a container
  // (false when it does not load).
  bool readPlainDocument(const std::string& file);
  bool loadDocument(const std::string& file);
  void layoutPanes();
  void setTopmost(bool on);
  void notifyStatus(const std::string& text);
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

  // Window state.
  bool bShowResultsOnActivate = false;
  int32_t lTreeNodeCount = 0;
  std::string sWorkDir;
  // The displayed file as loaded when it was loaded as a tree (a container, for putting its
  // members back); empty for a plain document, which the engine reads straight from its file.
  std::unique_ptr<xml::Document> oXMLDocument;
  bool bModified = false;
  FileStamp m_displayedStamp;  // the displayed file on disk when it was loaded
  // The file whose document the views show.
  std::string m_displayedFile;
  std::string sModifiedFile;
  std::string m_listedFolder;  // the folder the file list last listed, with "/"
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
