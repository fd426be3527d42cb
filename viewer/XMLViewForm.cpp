#include "viewer/XMLViewForm.h"

#include "dialogs/qt/caption_pictures.h"
#include "driver/mdlProgUtils.h"
#include "engine/clsXMLViewer.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "services/clsRegistry.h"
#include "services/file_services.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/xml_document_services.h"
#include "viewer/XMLCheckResultsForm.h"
#include "viewer/XMLSearchForm.h"
#include "viewer/browser_views.h"
#include "viewer/check_strip.h"
#include "viewer/edit_commands.h"
#include "viewer/file_list.h"
#include "viewer/folder_chooser.h"
#include "viewer/html_view_menu.h"
#include "viewer/splitter_widgets_p.h"
#include "viewer/tree_list_views.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWindow>

#include <exception>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>

namespace ostrel::viewer {
namespace {

// The context of the common error message when a display fails, with its blanks.
constexpr const char* kDisplayErrorContext = " при отображении файла ";

constexpr const char* kSubKey = "MAIN\\XMLViewForm";
// The folders the program keeps, the one of generated files among them.
constexpr const char* kDirSubKey = "MAIN\\DIR";
constexpr const char* kCaption = "Просмотр на диске";
// The root element that makes loadDocument unpack the file; GenerateFilesWithSchemes refuses a
// document without it.
constexpr const char* kContainerRoot = "ED_Container";
// Pale yellow (&H00E1FFFF&).
constexpr const char* kPaleYellow = "#FFFFE1";

// The strings are taken as UTF-8: fromStdString and toStdString convert from and to it.
QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& text) { return text.toStdString(); }

void setPaleYellow(QWidget* widget) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Base, QColor(kPaleYellow));
  palette.setColor(QPalette::Window, QColor(kPaleYellow));
  widget->setPalette(palette);
  widget->setAutoFillBackground(true);
}

QToolButton* graphicalButton(QWidget* parent, const char* name, const char* caption,
                             const char* tooltip) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QLatin1String(name));
  button->setText(QString::fromUtf8(caption));
  button->setToolTip(QString::fromUtf8(tooltip));
  button->setFocusPolicy(Qt::StrongFocus);
  button->setAutoRaise(false);
  button->setFixedSize(px(405), px(285) + 2);
  dialogs::setGraphicalStyle(*button);
  return button;
}

// Whether the content may be a container (it names "ContainerDoc"); content in an encoding
// that is not a superset of ASCII is not searched and counts as one as well.
bool mayHoldContainer(std::string_view content) {
  // A '<' followed by a zero byte is UTF-16, where a search for ASCII text would miss the name, so
  // it counts as a possible container, as does empty content. "<?xml" and a UTF-8 byte order mark
  // let the search decide. substr(start + 1, 1) is valid also when '<' is the last character: it
  // gives an empty view.
  const std::size_t start = content.find_first_not_of(" \t\r\n");
  const bool asciiStart =
      start != std::string_view::npos &&
      ((content[start] == '<' && content.substr(start + 1, 1) != std::string_view("\0", 1)) ||
       content.substr(0, 3) == "\xEF\xBB\xBF");
  return !asciiStart || content.find("ContainerDoc") != std::string_view::npos;
}

}  // namespace

// Makes the widgets and connections; the settings, the toolbar and the file list wait for Load.
// The engine is held by reference and must outlive the window, whose Unload still uses it.
XMLViewForm::XMLViewForm(clsXMLViewer& engine, QWidget* parent)
    : QWidget(parent), oXMLViewer(engine) {
  setObjectName(QStringLiteral("XMLViewForm"));
  setProperty(dialogs::kIconIdProperty, IconId());
  // A window with a title, a system menu, maximise and close, but no minimise.
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                 Qt::WindowCloseButtonHint);
  tmrDisplayFile.setObjectName(QStringLiteral("tmrDisplayFile"));
  tmrDisplayFile.setInterval(10);
  // start() on a running timer begins the interval anew, so requests within 10 ms of each other
  // end in one display.
  tmrDisplayFile.setSingleShot(true);
  connect(&tmrDisplayFile, &QTimer::timeout, this, [this] {
    tmrDisplayFile.stop();
    DisplayFile();
    // Cleared before close(), because closeEvent refuses while the window is busy. A requested
    // close takes precedence over the results window.
    SetBusy(false);
    if (m_closeRequested) {
      close();
    } else if (m_resultsAfterDisplay) {
      m_resultsAfterDisplay = false;
      ShowCheckResultsWindow();
    }
  });
  buildLayout();
}

XMLViewForm::~XMLViewForm() {
  // Covers a window that is destroyed without having been closed.
  if (m_loaded && !m_unloaded) Unload();
}

std::string XMLViewForm::settingsKey() { return GetRegKeyPath(kSubKey, ""); }

// ---- layout ----------------------------------------------------------------------------------

void XMLViewForm::buildLayout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  pctBrowser = new QWidget(this);
  pctBrowser->setObjectName(QStringLiteral("pctBrowser"));
  auto* browserLayout = new QVBoxLayout(pctBrowser);
  browserLayout->setContentsMargins(0, 0, 0, 0);
  outer->addWidget(pctBrowser, 1);

  pctTreeView = new QWidget(this);
  pctTreeView->setObjectName(QStringLiteral("pctTreeView"));
  auto* treeLayout = new QVBoxLayout(pctTreeView);
  treeLayout->setContentsMargins(0, 0, 0, 0);
  treeLayout->setSpacing(0);
  tbTreeMode = new QToolBar(pctTreeView);
  tbTreeMode->setObjectName(QStringLiteral("tbTreeMode"));
  tbTreeMode->setAccessibleName(QStringLiteral("Команды редактируемого списка"));
  tbTreeMode->setIconSize(QSize(16, 16));
  treeLayout->addWidget(tbTreeMode);

  m_paneArea = new QWidget(pctTreeView);
  m_paneArea->setObjectName(QStringLiteral("paneArea"));
  m_paneArea->installEventFilter(this);
  // The tree, the list and the check strip, kept in step by their views.
  m_views = new TreeListViews(oXMLViewer, m_paneArea);
  tvXML = m_views->tree();
  lvXML = m_views->list();
  pctCheckResults = m_views->checkStrip();
  pctCheckResults->setParent(pctTreeView);
  treeLayout->insertWidget(1, pctCheckResults);
  connect(m_views, &TreeListViews::checkResultsRequested, this,
          [this] { ShowCheckResultsWindow(); });
  m_edit = new EditCommands(oXMLViewer, *m_views, this);
  m_edit->setModalHooks([this] { dropTopmost(); }, [this] { restoreTopmost(); });
  connect(m_edit, &EditCommands::edited, this, [this] {
    if (QAction* save = tbTreeMode->findChild<QAction*>(QStringLiteral("Save")))
      save->setVisible(true);
    bModified = true;
    sModifiedFile = CurrentFile();
  });
  pctSplitterVert = new QWidget(m_paneArea);
  pctSplitterVert->setObjectName(QStringLiteral("pctSplitterVert"));
  pctSplitterVert->setAccessibleName(QStringLiteral("Разделитель дерева и списка"));
  pctSplitterVert->setCursor(Qt::SizeHorCursor);
  pctHTMLView = new QWidget(m_paneArea);
  pctHTMLView->setObjectName(QStringLiteral("pctHTMLView"));
  auto* htmlLayout = new QVBoxLayout(pctHTMLView);
  htmlLayout->setContentsMargins(0, 0, 0, 0);
  htmlLayout->setSpacing(0);
  // The browser controls fill their panes; a click on a tree node shows its document in the
  // graphical view.
  m_browsers = new BrowserViews(oXMLViewer, m_views->treeModel(), pctBrowser, pctHTMLView, this);
  connect(m_views, &TreeListViews::nodeShown, this,
          [this](int32_t n) { m_browsers->nodeShown(n); });
  m_htmlMenu = new HtmlViewMenu(*m_browsers, this, pctHTMLView);
  m_htmlMenu->setModalHooks([this] { dropTopmost(); }, [this] { restoreTopmost(); });
  pctHTMLView->hide();
  tvXML->setGeometry(0, 0, px(4485), 100);
  pctSplitterVert->setGeometry(px(4485), 0, px(120), 100);
  lvXML->setGeometry(px(4485) + px(120), 0, 300, 100);
  pctHTMLView->setGeometry(lvXML->geometry());
  treeLayout->addWidget(m_paneArea, 1);
  outer->addWidget(pctTreeView, 1);

  pctViewMode = new QWidget(this);
  pctViewMode->setObjectName(QStringLiteral("pctViewMode"));
  pctViewMode->setFixedHeight(px(345) + 4);
  auto* modes = new QHBoxLayout(pctViewMode);
  modes->setContentsMargins(px(60), 0, px(60), 0);
  modes->setSpacing(px(240));
  modes->addWidget(new QLabel(QStringLiteral("Отображение:"), pctViewMode));
  const char* modeTexts[3] = {"редактируемый список", "стиль Internet Explorer", "графическое"};
  for (int mode : {0, 2, 1}) {
    optViewMode[mode] = new QRadioButton(QString::fromUtf8(modeTexts[mode]), pctViewMode);
    optViewMode[mode]->setObjectName(QStringLiteral("optViewMode%1").arg(mode));
    modes->addWidget(optViewMode[mode]);
    // Chosen by a click, a key or a screen reader's toggle: each checks the option.
    connect(optViewMode[mode], &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) ApplyViewMode();
    });
  }
  optViewMode[2]->hide();
  modes->addStretch(1);
  outer->addWidget(pctViewMode);

  pctDirAndFiles = new QWidget(this);
  pctDirAndFiles->setObjectName(QStringLiteral("pctDirAndFiles"));
  pctDirAndFiles->setFixedHeight(px(2580));
  auto* files = new QGridLayout(pctDirAndFiles);
  files->setContentsMargins(px(60), px(60), px(60), px(60));
  files->setHorizontalSpacing(4);
  auto* dirLabel = new QLabel(QStringLiteral("&Каталог"), pctDirAndFiles);
  txtDir = new QLineEdit(pctDirAndFiles);
  txtDir->setObjectName(QStringLiteral("txtDir"));
  setPaleYellow(txtDir);
  dirLabel->setBuddy(txtDir);
  txtDir->installEventFilter(this);
  connect(txtDir, &QLineEdit::returnPressed, this, [this] { FillFileList(); });
  cmdFind = graphicalButton(pctDirAndFiles, "cmdFind", "~Opened_Folder~", "Изменить каталог");
  connect(cmdFind, &QToolButton::clicked, this, [this] { chooseFolder(); });
  cmdApply =
      graphicalButton(pctDirAndFiles, "cmdApply", "~Refresh~", "Показать список файлов в каталоге");
  connect(cmdApply, &QToolButton::clicked, this, [this] { FillFileList(); });
  lstFiles = new QListWidget(pctDirAndFiles);
  lstFiles->setObjectName(QStringLiteral("lstFiles"));
  lstFiles->setAccessibleName(QStringLiteral("XML-файлы каталога"));
  lstFiles->setSortingEnabled(false);
  setPaleYellow(lstFiles);
  lstFiles->installEventFilter(this);
  connect(lstFiles, &QListWidget::itemDoubleClicked, this, [this] { StartDisplayFile(); });
  files->addWidget(dirLabel, 0, 0);
  files->addWidget(txtDir, 0, 1);
  files->addWidget(cmdFind, 0, 2);
  files->addWidget(cmdApply, 0, 3);
  files->addWidget(lstFiles, 1, 0, 1, 4);
  files->setColumnStretch(1, 1);
  files->setRowStretch(1, 1);
  outer->addWidget(pctDirAndFiles);

  // Reading order: the strip, the tree and the list, the view modes, the folder and its files.
  CheckStrip* strip = m_views->checkStrip();
  const QList<QWidget*> order = {strip->summaryLink(),
                                 strip->nodeCheckResult(),
                                 strip->previousButton(),
                                 strip->nextButton(),
                                 tvXML,
                                 lvXML,
                                 optViewMode[0],
                                 optViewMode[2],
                                 optViewMode[1],
                                 txtDir,
                                 cmdFind,
                                 cmdApply,
                                 lstFiles};
  for (qsizetype i = 1; i < order.size(); ++i) setTabOrder(order[i - 1], order[i]);

  resize(px(12000), px(9000));
}

void XMLViewForm::buildToolbar() {
  struct ButtonSpec {
    const char* key;
    const char* image;
    const char* tooltip;
  };
  static const ButtonSpec kButtons[] = {
      {"Open", "OPENED_FOLDER", "Открыть все уровни"},
      {"Close", "CLOSED_FOLDER", "Закрыть все уровни"},
      {"Up", "UP_TO_FOLDER", "На уровень вверх"},
      {"Search", "FIND", "Поиск"},
      {"Edit", "EDIT", "Редактировать элемент"},
      {"Delete", "MINUS", "Удалить элемент"},
      {"Save", "SAVE", "Сохранить изменения"},
  };
  for (const ButtonSpec& spec : kButtons) {
    QAction* action =
        tbTreeMode->addAction(dialogs::ImageListMenuBitmaps().image(QLatin1String(spec.image)),
                              QString::fromUtf8(spec.tooltip));
    action->setObjectName(QLatin1String(spec.key));
    action->setToolTip(QString::fromUtf8(spec.tooltip));
    // The object name keeps the mixed-case key, by which "Save" is found again later;
    // toolbarCommand compares with upper-case literals and gets this form.
    const QString key = QString::fromLatin1(spec.key).toUpper();
    connect(action, &QAction::triggered, this, [this, key] { toolbarCommand(key); });
    if (key == QLatin1String("SEARCH")) action->setShortcut(QKeySequence::Find);
    // Only while the button is shown: a hidden action's key does nothing.
    if (key == QLatin1String("SAVE")) action->setShortcut(QKeySequence::Save);
  }
  // Shown by an edit and hidden again by SaveChangesToFile, which also takes its visibility as the
  // sign that the engine has edits to write.
  tbTreeMode->findChild<QAction*>(QStringLiteral("Save"))->setVisible(false);
  QAction* separator = tbTreeMode->addSeparator();
  separator->setObjectName(QStringLiteral("HTMLViewSeparator"));
  QAction* htmlView =
      tbTreeMode->addAction(dialogs::ImageListMenuBitmaps().image(QStringLiteral("IE")),
                            QStringLiteral("Функции окна просмотра документа"));
  htmlView->setObjectName(QStringLiteral("HTMLView"));
  htmlView->setMenu(m_htmlMenu->menu());
  // The button itself saves the page; its arrow opens the menu.
  connect(htmlView, &QAction::triggered, this, [this] {
    if (!m_busy) m_htmlMenu->run(QStringLiteral("SAVE"));
  });
  if (auto* button = qobject_cast<QToolButton*>(tbTreeMode->widgetForAction(htmlView)))
    button->setPopupMode(QToolButton::MenuButtonPopup);
}

// ---- lifecycle -------------------------------------------------------------------------------

void XMLViewForm::Load() {
  if (m_loaded) return;
  m_loaded = true;
  clsRegistry& registry = clsRegistry::shared();
  const std::string key = settingsKey();
  StartFolderSources sources;
  // The sources are functions, called by resolveStartFolder as it needs them; lastDir refers to
  // locals of Load and must not be kept beyond it.
  sources.lastDir = [&] {
    return registry.GetValueAsString(RegistryRoot::CurrentUser, key, "LastDir", "");
  };
  sources.documentsFolder = [] {
    std::string folder;
    return GetFolderPath(5, true, folder, true) == 0 ? folder : std::string();
  };
  sources.ownFolder = [] { return executableFolder(); };
  sInitialDir = resolveStartFolder(sInitialDir, sInitialFile, sources);

  txtDir->setText(q(sInitialDir));
  setWindowTitle(QString::fromUtf8(kCaption));

  m_splitterWidgets =
      std::make_unique<SplitterWidgets>(cVSplitter, this, std::vector<QWidget*>{tvXML},
                                        std::vector<QWidget*>{lvXML, pctHTMLView}, pctSplitterVert);
  cVSplitter.OnSplitterReposition = [this] { tvXML->viewport()->update(); };
  m_splitterWidgets->init(settingsKey());

  // Before ApplyViewMode, which hides the HTMLView action outside the graphical mode and skips it
  // when it does not exist yet.
  buildToolbar();
  m_views->checkStrip()->ClearCheckStrip();

  // This arms the display timer; the start file itself is displayed once the event loop runs.
  FillFileList();

  int mode = registry.GetValueAsNumber(RegistryRoot::CurrentUser, key, "ViewMode", 0);
  m_browsers->PrepareHTMLView();
  const bool graphical = m_browsers->available();
  optViewMode[2]->setVisible(graphical);
  if (mode == 2 && !graphical) mode = 0;
  // A stored mode outside the options selects the first one.
  if (mode < 0 || mode > 2) mode = 0;
  {
    // Applied once below, whether the option was checked already or not.
    const QSignalBlocker quiet(optViewMode[mode]);
    optViewMode[mode]->setChecked(true);
  }
  ApplyViewMode();

  dialogs::ApplyCaptionPictures(*this);
}

bool XMLViewForm::event(QEvent* e) {
  // activateWindow() and the event processing in firstActivation can bring another WindowActivate
  // before m_activated is set; m_activating keeps it from starting over.
  if (e->type() == QEvent::WindowActivate && !m_activated && !m_activating) firstActivation();
  return QWidget::event(e);
}

void XMLViewForm::firstActivation() {
  m_activating = true;
  m_views->SizeListColumns();
  setTopmost(true);
  activateWindow();
  // Handles the pending activation while keys and clicks stay queued until the window is ready.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The saved splitter position, once the window has its size.
  cVSplitter.clientActivated();
  // From here on dropTopmost and restoreTopmost take effect.
  m_activated = true;
  m_activating = false;
  // The results window opens once the activation has been handled and the start file is
  // displayed.
  if (bShowResultsOnActivate) {
    // FillFileList may have asked for this during Load. While the start file is still being
    // displayed, the timer's handler opens the results window later; otherwise it opens after the
    // present event has been handled.
    if (m_busy) {
      m_resultsAfterDisplay = true;
    } else {
      QTimer::singleShot(0, this, [this] { ShowCheckResultsWindow(); });
    }
  }
}

void XMLViewForm::closeEvent(QCloseEvent* e) {
  if (m_busy) {
    // The display runs to its end first; the window closes then.
    m_closeRequested = true;
    e->ignore();
    return;
  }
  if (!m_unloaded) {
    // Saving comes before Unload, which removes the work folder that the edits are written
    // through.
    SaveChangesToFile();
    cVSplitter.clientQueryUnload();
    Unload();
  }
  e->accept();
}

void XMLViewForm::Unload() {
  if (m_unloaded) return;
  // Set first, because ClearViews processes events and the destructor looks at this flag: a second
  // call returns at once.
  m_unloaded = true;
  tmrDisplayFile.stop();
  try {
    ClearViews();
    m_browsers->unloadXMLView();
    oXMLDocument.reset();
    RemoveDirIfSet(sWorkDir);
    m_browsers->unloadHTMLView();
    clsRegistry& registry = clsRegistry::shared();
    // A window opened for a particular file leaves the remembered folder as it was.
    if (sInitialFile.empty()) {
      sInitialDir = AddBackslash(s(txtDir->text()));
      (void)registry.PutString(RegistryRoot::CurrentUser, settingsKey(), "LastDir", sInitialDir);
    }
    (void)registry.PutNumber(RegistryRoot::CurrentUser, settingsKey(), "ViewMode",
                             selectedViewMode());
    tbTreeMode->clear();
    cVSplitter.release();
    oXMLViewer.EraseXMLTree();
  } catch (...) {
    // Nothing stops the closing.
  }
  // Emitted even when the clean-up above threw.
  emit unloaded(q(sInitialDir));
}

// ---- folder and file list --------------------------------------------------------------------

std::string XMLViewForm::selectedLine() const {
  const QListWidgetItem* item = lstFiles->currentItem();
  // A current row that is not selected counts as none.
  return item && item->isSelected() ? s(item->text()) : std::string();
}

std::string XMLViewForm::CurrentFile() const {
  // Goes by the folder last listed, not by txtDir, whose text may have been changed without
  // listing it.
  return displayedFilePath(m_listedFolder, selectedLine(), emptyDirMarkerPath());
}

void XMLViewForm::FillFileList() {
  lstFiles->clear();
  std::string folder = s(txtDir->text());
  std::vector<std::string> names;
  // A folder that does not exist gives no names, and fileListLines still decides which lines to
  // show for that.
  if (DirExists(folder)) {
    SetWaitCursor();
    names = listXmlFiles(folder);
  }
  m_listedFolder = folder;
  const std::vector<std::string> lines = fileListLines(std::move(names));
  for (const std::string& line : lines) lstFiles->addItem(q(line));
  bool startFileFound = false;
  // The start file is looked for at the first fill. Later fills, even of the same folder, pass an
  // empty name.
  const std::string startName =
      m_firstFill && !sInitialFile.empty() ? GetFileName(sInitialFile) : std::string();
  const int index = lineToSelect(lines, startName, startFileFound);
  m_firstFill = false;
  lstFiles->setCurrentRow(index);
  StartDisplayFile();
  if (startFileFound && bDisplayCheckResultsOnInitialFileLoad) bShowResultsOnActivate = true;
  ResetWaitCursor();
}

void XMLViewForm::chooseFolder() {
  dropTopmost();
  std::string text = s(txtDir->text());
  // txtDir changes when a folder was chosen; the list is filled anew either way.
  if (SelectFolderInto(text, false)) txtDir->setText(q(text));
  FillFileList();
  restoreTopmost();
}

// ---- display pipeline ------------------------------------------------------------------------

void XMLViewForm::StartDisplayFile() {
  // Busy from now on, not from the timer's tick, so that no command gets in between.
  SetBusy(true);
  tmrDisplayFile.start();
}

void XMLViewForm::notifyStatus(const std::string& text) { emit StatusChanged(q(text)); }

void XMLViewForm::DisplayFile() {
  try {
    // The edits of the file shown so far, before its work copies are emptied.
    SaveChangesToFile();
    m_browsers->forgetHTMLView();
    const std::string line = selectedLine();
    if (line.empty()) {
      ui::showMessage("Не выбран файл", ui::Icon::Warning);
    } else if (line == kEmptyDirLine) {
      SetWaitCursor();
      ClearViews();
      // The work folder is made here when missing (with its message when it cannot be).
      const std::string marker = EmptyDirMarkerFile();
      writeEmptyDirMarker(marker);
      m_browsers->NavigateBrowser(*m_browsers->viewXML(), marker);
      if (m_browsers->available()) m_browsers->NavigateHTMLView(marker, marker);
    } else {
      SetWaitCursor();
      m_browsers->hideBoth();
      notifyStatus("Загрузка файла в редактируемый список ...");
      LoadFileIntoTree();
      notifyStatus("Загрузка файла в окно стиля Internet Explorer ...");
      if (m_browsers->available()) notifyStatus("Загрузка документа в окно просмотра ...");
      // Each view's page is made when its mode is first shown for the file; with an empty tree
      // the graphical view shows nothing and stays hidden.
      m_browsers->showFile(CurrentFile(),
                           m_browsers->available() && m_views->treeModel().nodeCount() > 0);
    }
  } catch (const std::exception& e) {
    setCurrentError(51, e.what());
    ShowError(kDisplayErrorContext);
  } catch (...) {
    setCurrentError(51, "неизвестная ошибка");
    ShowError(kDisplayErrorContext);
  }
  notifyStatus("");
  ResetWaitCursor();
}

void XMLViewForm::LoadFileIntoTree() {
  // The views let go of the tree before readPlainDocument or loadDocument erases it in the engine.
  ClearViews();
  if (!PrepareWorkDir(oXMLViewer, sWorkDir)) return;
  oXMLDocument.reset();
  const std::string file = CurrentFile();
  // Taken before the file is read, so that a change made during the reading also counts as one
  // when saving.
  m_displayedStamp = fileStamp(file);
  // Nothing loaded: the tree, the list and the strip stay empty.
  if (!readPlainDocument(file) && !loadDocument(file)) return;
  m_views->FillTree();
  m_views->ShowCheckSummary();
  // The tree may still be disabled here; the flag lets SetBusy(false) give it the focus.
  if (selectedViewMode() == 0) {
    tvXML->setFocus();
    m_focusTreeAfterDisplay = true;
  }
}

bool XMLViewForm::readPlainDocument(const std::string& file) {
  // A plain document is read straight from the file in one pass; a container, or a document
  // that pass cannot take, is loaded as a tree (loadDocument). Until the pass has read the
  // document its messages are held, and a pass given up leaves the schemas as they were, so
  // that a document that does not load shows only the loader's message.
  std::optional<clsXMLViewer::SchemaState> before;
  clsXMLViewer::DirectReadHooks hooks;
  hooks.admits = [](std::string_view content) { return !mayHoldContainer(content); };
  hooks.recordAs = [&](const std::string& rootName) {
    // The snapshot precedes ReadXSD, which may change the schemas for this root element. It stays
    // empty when the pass ends before this hook is called, and then nothing has to be restored.
    before = oXMLViewer.saveSchemas();
    clsXMLViewer::DirectReadHooks::Record record;
    record.file = sWorkDir + GetFileName(file);
    std::error_code ec;
    record.made = std::filesystem::copy_file(file, record.file,
                                             std::filesystem::copy_options::overwrite_existing, ec);
    oXMLViewer.ReadXSD(oXMLViewer.ctnXSDTree, rootName, true);
    return record;
  };
  oXMLViewer.EraseXMLTree();
  ui::RecordingPrompter held;
  clsXMLViewer::DirectRead result;
  {
    // The recording prompter is in place for this block alone. If it still were during the loop
    // below, the messages shown there would be recorded again rather than reach the user.
    ui::ScopedPrompter scope(held);
    result = oXMLViewer.readXmlDirect(file, hooks);
  }
  if (result == clsXMLViewer::DirectRead::Read) {
    for (const ui::Message& message : held.messages()) ui::prompter().show(message);
    return true;
  }
  if (before) oXMLViewer.restoreSchemas(std::move(*before));
  return false;
}

// Returns false when the file could not be loaded; true says that there is a document, not that
// the engine could read it.
bool XMLViewForm::loadDocument(const std::string& file) {
  std::unique_ptr<xml::Document> document = LoadXMLFile(file, true);
  if (!document) return false;
  const std::string rootName = document->documentElement().nodeName();
  FileList files;
  int16_t members = 0;
  if (rootName == kContainerRoot)
    members = UnpackContainerDoc(*document, sWorkDir, files, &oXMLViewer);
  std::unique_ptr<xml::Document> plainDocument;
  // A container from which nothing was unpacked is handed to the engine as a single file, like a
  // plain document, but it stays in oXMLDocument.
  if (rootName != kContainerRoot || members == 0) {
    const std::string copy = sWorkDir + GetFileName(file);
    std::error_code ec;
    // If this fails, ec keeps the loaded document out of plainDocument, and the engine goes
    // through the file list instead.
    std::filesystem::copy_file(file, copy, std::filesystem::copy_options::overwrite_existing, ec);
    files = {copy};
    oXMLViewer.ReadXSD(oXMLViewer.ctnXSDTree, rootName, true);
    // The engine takes the loaded plain document instead of reading its copy again; only a
    // container's document is kept for putting edited members back.
    if (!ec && rootName != kContainerRoot) plainDocument = std::move(document);
  }
  // Null for a plain document that was passed on above, which is why GenerateFilesWithSchemes
  // tests it.
  oXMLDocument = std::move(document);
  oXMLViewer.EraseXMLTree();
  if (plainDocument) {
    if (!oXMLViewer.ReadXML(files.front(), std::move(plainDocument)) && oXMLViewer.ctnXMLTree)
      oXMLViewer.noteDocumentNotRead();
  } else {
    (void)ReadXMLFileList(oXMLViewer, files);
  }
  return true;
}

void XMLViewForm::ClearViews() {
  m_views->clearViews();
  // Lets the emptied views repaint; keys and clicks are held back so that no command starts in the
  // middle of a display.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  lTreeNodeCount = 0;
}

void XMLViewForm::SetBusy(bool b) {
  // A second request while busy must not overwrite the remembered focus: by then the disabled
  // controls have lost it.
  if (b && !m_busy) {
    m_focusBeforeBusy = QApplication::focusWidget();
    m_focusTreeAfterDisplay = false;
  }
  m_busy = b;
  for (QWidget* widget :
       std::initializer_list<QWidget*>{tbTreeMode, txtDir, cmdFind, cmdApply, lstFiles})
    widget->setEnabled(!b);
  // The tree, the list and the strip; the error buttons return to what the summary gave them.
  m_views->setBusy(b);
  m_edit->setEnabled(!b);
  if (b) return;
  // The focus returns where the display left it: the tree after a file was shown in mode 0,
  // else the control that had it.
  if (m_focusTreeAfterDisplay) {
    tvXML->setFocus();
  } else if (m_focusBeforeBusy && m_focusBeforeBusy->isEnabled() &&
             m_focusBeforeBusy->isVisible()) {
    m_focusBeforeBusy->setFocus();
  }
  m_focusTreeAfterDisplay = false;
}

// The number of the checked option, or -1, for which ApplyViewMode changes nothing.
int XMLViewForm::selectedViewMode() const {
  for (int mode = 0; mode < 3; ++mode)
    if (optViewMode[mode]->isChecked()) return mode;
  return -1;
}

void XMLViewForm::ApplyViewMode() {
  const int mode = selectedViewMode();
  QAction* separator = tbTreeMode->findChild<QAction*>(QStringLiteral("HTMLViewSeparator"));
  QAction* htmlView = tbTreeMode->findChild<QAction*>(QStringLiteral("HTMLView"));
  if (mode == 0 || mode == 2) {
    pctBrowser->hide();
    pctTreeView->show();
    lvXML->setVisible(mode == 0);
    pctHTMLView->setVisible(mode == 2);
    if (separator) separator->setVisible(mode == 2);
    if (htmlView) htmlView->setVisible(mode == 2);
  } else if (mode == 1) {
    pctTreeView->hide();
    pctBrowser->show();
  }
  if (m_browsers) m_browsers->modeShown(mode);
}

// ---- check strip and results window --------------------------------------------------------

void XMLViewForm::DisplayErrorItem(clsTreeNode& ctnItem) { m_views->DisplayErrorItem(ctnItem); }

void XMLViewForm::ShowCheckResultsWindow() {
  dropTopmost();
  ++m_resultsWindowOpenings;
  try {
    XMLCheckResultsForm results(oXMLViewer, CurrentFile(), this);
    // The chooser takes the prompt first, BrowseForFolder the start folder first; the arguments
    // change places here.
    results.setFolderChooser([](const std::string& prompt, const std::string& startDir) {
      return BrowseForFolder(startDir, prompt, false);
    });
    // The results window is still open when the element is displayed; the connection ends with
    // that window at the end of the block.
    connect(&results, &XMLCheckResultsForm::goToElement, this,
            [this](qint32 lIndex) { m_views->displayElement(lIndex); });
    results.exec();
  } catch (...) {
    // A results window that cannot be shown leaves the viewer as it was.
  }
  // Outside the try block, so that it also runs after an exception.
  restoreTopmost();
}

void XMLViewForm::ShowSearchWindow() {
  dropTopmost();
  try {
    XMLSearchForm search(this);
    // Set before exec(), since the search window makes its TreeSearch at the first showing.
    search.fClient = this;
    search.exec();
  } catch (...) {
    // A search window that cannot be shown leaves the viewer as it was.
  }
  restoreTopmost();
}

void XMLViewForm::OnSearchSuccess() { m_views->OnSearchSuccess(); }

// ---- window geometry and topmost state -------------------------------------------------------

void XMLViewForm::toolbarCommand(const QString& key) {
  if (m_busy) return;
  if (key == QLatin1String("UP")) {
    m_edit->GoToLevel(true);
  } else if (key == QLatin1String("OPEN") || key == QLatin1String("CLOSE")) {
    m_edit->setAllLevelsOpen(key == QLatin1String("OPEN"));
  } else if (key == QLatin1String("EDIT")) {
    if (m_edit->EditTargetSelected(true)) m_edit->EditSelectedElement();
  } else if (key == QLatin1String("DELETE")) {
    m_edit->DeleteSelectedElement();
  } else if (key == QLatin1String("SAVE")) {
    saveAndCheckAgain();
  } else if (key == QLatin1String("SEARCH")) {
    ShowSearchWindow();
  }
}

void XMLViewForm::saveAndCheckAgain() {
  SaveChangesToFile();
  ui::Message question;
  question.text = "Выполнить проверку файла заново ?";
  question.icon = ui::Icon::Question;
  question.buttons = ui::Buttons::YesNo;
  if (ui::prompter().show(question) != ui::Answer::Yes) return;
  // The loop keeps handling events, the display timer among them, until the busy state is cleared.
  // A close requested meanwhile unloads the window; m_unloaded then ends the loop and keeps the
  // results window from opening.
  StartDisplayFile();
  while (m_busy && !m_unloaded) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  if (!m_unloaded && !oXMLViewer.CheckResult_Bool()) ShowCheckResultsWindow();
}

void XMLViewForm::GenerateFilesWithSchemes() {
  if (!oXMLDocument || oXMLDocument->documentElement().nodeName() != kContainerRoot) {
    ui::showMessage("Файл не является контейнером: выполнение операции невозможно.",
                    ui::Icon::Information);
    return;
  }
  dropTopmost();
  clsRegistry& registry = clsRegistry::shared();
  const std::string dirKey = GetRegKeyPath(kDirSubKey, "");
  const std::string stored =
      registry.GetValueAsString(RegistryRoot::CurrentUser, dirKey, "XMLWithSchemesDir", "");
  const std::string folder =
      SelectFolder(stored, "Выберите каталог для размещения XML-файлов", true);
  if (!folder.empty()) {
    SetWaitCursor();
    registry.PutString(RegistryRoot::CurrentUser, dirKey, "XMLWithSchemesDir", folder);
    DeleteFiles(folder + "*.xml");
    if (oXMLViewer.AddSchemesInfoToXMLFiles(folder))
      ui::showMessage("Успешно завершено.", ui::Icon::Information);
    else
      ui::showMessage("При генерации файлов произошла ошибка.", ui::Icon::Error);
    ResetWaitCursor();
  }
  restoreTopmost();
}

// Returns true when the write-back succeeded. The work copies are refreshed from the loaded file
// before the engine saves its edits, and writeBackDisplayedFile comes last; && and result stop the
// chain at the first step that fails.
bool XMLViewForm::SaveChangesToFile() {
  if (!bModified) return false;
  bool result = false;
  // Tells an error from a refusal: both leave result false, but a refusal brings no error message.
  bool failed = false;
  ui::Message question;
  question.text = "Сохранить изменения в файле " + sModifiedFile + " ?";
  question.icon = ui::Icon::Question;
  question.buttons = ui::Buttons::YesNo;
  if (ui::prompter().show(question) == ui::Answer::Yes) {
    SetWaitCursor();
    QAction* save = tbTreeMode->findChild<QAction*>(QStringLiteral("Save"));
    // A file changed on disk since it was shown is written over only when the user agrees;
    // declining leaves it as it is, without the error message. The edits go into the file as it
    // is on disk now, with its own formatting; one whose structure no longer matches the
    // document is refused.
    std::unique_ptr<xml::Document> displayed;
    if (!mayOverwrite(sModifiedFile, m_displayedStamp)) {
      result = false;
    } else {
      displayed = LoadXMLFile(sModifiedFile, true, xml::BlankText::Keep);
      result = true;
      if (save && save->isVisible()) {
        result = displayed && refreshWorkCopies(*displayed, sModifiedFile, sWorkDir) &&
                 oXMLViewer.SaveChanges();
        failed = !result;
      }
    }
    if (result) {
      result = displayed && writeBackDisplayedFile(*displayed, sModifiedFile, sWorkDir);
      failed = !result;
      // The file as this save left it is the one shown: the next save asks nothing about it.
      if (result && sModifiedFile == CurrentFile()) m_displayedStamp = fileStamp(sModifiedFile);
    }
    ResetWaitCursor();
    if (failed)
      ui::showMessage("При сохранении данных в файл " + sModifiedFile + " произошла ошибка.",
                      ui::Icon::Warning);
  }
  // Reached after a No as well, so that the question is not repeated for the same edits.
  if (QAction* save = tbTreeMode->findChild<QAction*>(QStringLiteral("Save")))
    save->setVisible(false);
  bModified = false;
  return result;
}

bool XMLViewForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_paneArea && e->type() == QEvent::Resize) {
    layoutPanes();
  } else if (watched == txtDir && e->type() == QEvent::MouseButtonDblClick) {
    if (txtDir->isEnabled()) chooseFolder();
    // Consumed, so that the line edit does not also select a word.
    return true;
  } else if (watched == lstFiles && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      StartDisplayFile();
      return true;
    }
    // Shift, Ctrl and Alt rule the command out; other modifiers, such as that of the keypad, do
    // not.
    if (key->key() == Qt::Key_F7 &&
        (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
      GenerateFilesWithSchemes();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void XMLViewForm::layoutPanes() {
  // Sets the heights alone. The x places and widths belong to the splitter, which is told of the
  // new size last.
  const int height = m_paneArea->height();
  for (QWidget* pane : std::initializer_list<QWidget*>{tvXML, pctSplitterVert, lvXML, pctHTMLView})
    pane->setGeometry(pane->x(), 0, pane->width(), height);
  cVSplitter.clientResized();
}

bool XMLViewForm::isTopmost() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void XMLViewForm::setTopmost(bool on) {
  Qt::WindowFlags flags = windowFlags();
  // Without a change there is nothing to tell the window system, and the raise() below is skipped
  // too.
  if (flags.testFlag(Qt::WindowStaysOnTopHint) == on) return;
  // The window system is told directly, so that the window keeps its place, its size, its
  // state and the focus; setting the widget's flags would make the window anew.
  flags.setFlag(Qt::WindowStaysOnTopHint, on);
  overrideWindowFlags(flags);
  // Null until the window has been created natively; the flags recorded by overrideWindowFlags are
  // what isTopmost reads in either case.
  if (QWindow* window = windowHandle()) window->setFlags(flags);
  if (isVisible()) raise();
}

void XMLViewForm::dropTopmost() {
  // Does nothing before the first activation has ended. Callers drop the state around modal
  // windows, which a topmost viewer could cover.
  if (m_activated) setTopmost(false);
}

void XMLViewForm::restoreTopmost() {
  // A window unloaded while a modal one was open is not made topmost again.
  if (m_activated && !m_unloaded) setTopmost(true);
}

}  // namespace ostrel::viewer
