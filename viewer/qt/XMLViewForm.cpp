#include "viewer/qt/XMLViewForm.h"

#include "dialogs/qt/caption_pictures.h"
#include "driver/display_reading.h"
#include "driver/save_back.h"
#include "driver/work_folders.h"
#include "engine/clsXMLViewer.h"
#include "platform/process/allocator.h"
#include "platform/ui/prompter.h"
#include "platform/xml/dom.h"
#include "services/clsRegistry.h"
#include "services/file_services.h"
#include "services/messages.h"
#include "services/paths.h"
#include "services/xml_document_services.h"
#include "viewer/file_list.h"
#include "viewer/folder_chooser.h"
#include "viewer/qt/XMLCheckResultsForm.h"
#include "viewer/qt/XMLSearchForm.h"
#include "viewer/qt/browser_views.h"
#include "viewer/qt/check_strip.h"
#include "viewer/qt/edit_commands.h"
#include "viewer/qt/html_view_menu.h"
#include "viewer/qt/splitter_widgets_p.h"
#include "viewer/qt/tree_list_views.h"
#include "viewer/qt/view_form_panes.h"
#include "viewer/qt/window_placement_p.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <exception>
#include <stdexcept>

namespace ostrel::viewer {
namespace {

// The context of the common error message when a display fails, with its blanks.
constexpr const char* kDisplayErrorContext = " при отображении файла ";
// The error of a display that failed without a text of its own.
constexpr const char* kUnknownError = "неизвестная ошибка";

constexpr const char* kSubKey = "MAIN\\XMLViewForm";
// The folders the program keeps, the one of generated files among them.
constexpr const char* kDirSubKey = "MAIN\\DIR";
constexpr const char* kCaption = "Просмотр на диске";

QString q(const std::string& s) { return QString::fromStdString(s); }
std::string s(const QString& text) { return text.toStdString(); }

}  // namespace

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
  tmrDisplayFile.setSingleShot(true);
  connect(&tmrDisplayFile, &QTimer::timeout, this, [this] {
    tmrDisplayFile.stop();
    DisplayFile();
    SetBusy(false);
    if (m_closeRequested) {
      close();
    } else if (m_resultsAfterDisplay) {
      m_resultsAfterDisplay = false;
      ShowCheckResultsWindow();
    }
    emit displayFinished();
  });
  buildLayout();
}

XMLViewForm::~XMLViewForm() {
  if (m_loaded && !m_unloaded) Unload();
}

std::string XMLViewForm::settingsKey() { return GetRegKeyPath(kSubKey, ""); }

// ---- layout ----------------------------------------------------------------------------------

void XMLViewForm::buildLayout() {
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  const DocumentPanes panes = buildDocumentPanes(this);
  pctBrowser = panes.browser;
  pctTreeView = panes.tree;
  tbTreeMode = panes.toolbar;
  m_paneArea = panes.area;
  outer->addWidget(pctBrowser, 1);
  outer->addWidget(pctTreeView, 1);
  m_paneArea->installEventFilter(this);
  // The tree, the list and the check strip, kept in step by their views.
  m_views = new TreeListViews(oXMLViewer, m_paneArea);
  tvXML = m_views->tree();
  lvXML = m_views->list();
  pctCheckResults = m_views->checkStrip();
  pctCheckResults->setParent(pctTreeView);
  panes.treeLayout->insertWidget(1, pctCheckResults);
  connect(m_views, &TreeListViews::checkResultsRequested, this,
          [this] { ShowCheckResultsWindow(); });
  m_edit = new EditCommands(oXMLViewer, *m_views, this);
  m_edit->setModalHooks([this] { dropTopmost(); }, [this] { restoreTopmost(); });
  // Edits belong to the document shown, whatever line the file list has selected since.
  connect(m_edit, &EditCommands::edited, this, [this] {
    if (m_actions.save) m_actions.save->setVisible(true);
    bModified = true;
    sModifiedFile = m_displayedFile;
  });
  const AreaPanes areaPanes = buildAreaPanes(m_paneArea);
  pctSplitterVert = areaPanes.splitterBar;
  pctHTMLView = areaPanes.htmlView;
  // The browser controls fill their panes; a click on a tree node shows its document in the
  // graphical view.
  m_browsers = new BrowserViews(oXMLViewer, m_views->treeModel(), pctBrowser, pctHTMLView, this);
  connect(m_views, &TreeListViews::nodeShown, this,
          [this](int32_t n) { m_browsers->nodeShown(n); });
  // A control made when its mode first needs it takes its place in the reading order: after
  // the tree and the list, before the view-mode options.
  connect(m_browsers, &BrowserViews::controlMade, this,
          [this](QWidget* control) { QWidget::setTabOrder(lvXML, control); });
  m_htmlMenu = new HtmlViewMenu(*m_browsers, this, pctHTMLView);
  m_htmlMenu->setModalHooks([this] { dropTopmost(); }, [this] { restoreTopmost(); });
  tvXML->setGeometry(0, 0, px(4485), 100);
  pctSplitterVert->setGeometry(px(4485), 0, px(120), 100);
  lvXML->setGeometry(px(4485) + px(120), 0, 300, 100);
  pctHTMLView->setGeometry(lvXML->geometry());

  const ViewModePane modes = buildViewModePane(this);
  pctViewMode = modes.pane;
  for (int mode = 0; mode < 3; ++mode) {
    optViewMode[mode] = modes.options[mode];
    // Chosen by a click, a key or a screen reader's toggle: each checks the option.
    connect(optViewMode[mode], &QRadioButton::toggled, this, [this](bool checked) {
      if (checked) ApplyViewMode();
    });
  }
  outer->addWidget(pctViewMode);

  const FolderPane files = buildFolderPane(this);
  pctDirAndFiles = files.pane;
  txtDir = files.folder;
  cmdFind = files.choose;
  cmdApply = files.refresh;
  lstFiles = files.files;
  txtDir->installEventFilter(this);
  lstFiles->installEventFilter(this);
  connect(txtDir, &QLineEdit::returnPressed, this, [this] { FillFileList(); });
  connect(cmdFind, &QToolButton::clicked, this, [this] { chooseFolder(); });
  connect(cmdApply, &QToolButton::clicked, this, [this] { FillFileList(); });
  connect(lstFiles, &QListWidget::itemDoubleClicked, this, [this] { StartDisplayFile(); });
  outer->addWidget(pctDirAndFiles);

  // Reading order: the strip, the tree and the list, the view modes, the folder and its files.
  CheckStrip* strip = m_views->checkStrip();
  setReadingOrder({strip->summaryLink(), strip->nodeCheckResult(), strip->previousButton(),
                   strip->nextButton(), tvXML, lvXML},
                  modes, files);

  resize(px(12000), px(9000));
}

void XMLViewForm::buildToolbar() {
  m_actions = buildTreeModeToolbar(*tbTreeMode, m_htmlMenu->menu());
  // Each button runs its command, except while a file is being displayed.
  const auto command = [this](QAction* action, auto run) {
    connect(action, &QAction::triggered, this, [this, run] {
      if (!m_busy) run();
    });
  };
  command(m_actions.openAll, [this] { m_edit->setAllLevelsOpen(true); });
  command(m_actions.closeAll, [this] { m_edit->setAllLevelsOpen(false); });
  command(m_actions.levelUp, [this] { m_edit->GoToLevel(true); });
  command(m_actions.search, [this] { ShowSearchWindow(); });
  command(m_actions.edit, [this] {
    if (m_edit->EditTargetSelected(true)) m_edit->EditSelectedElement();
  });
  command(m_actions.remove, [this] { m_edit->DeleteSelectedElement(); });
  command(m_actions.save, [this] { saveAndCheckAgain(); });
  // The graphical view's button itself saves the page; its arrow opens the menu.
  command(m_actions.htmlView, [this] { m_htmlMenu->run(QStringLiteral("SAVE")); });
}

// ---- lifecycle -------------------------------------------------------------------------------

void XMLViewForm::Load() {
  if (m_loaded) return;
  m_loaded = true;
  clsRegistry& registry = clsRegistry::shared();
  const std::string key = settingsKey();
  sInitialDir = resolveStartFolder(sInitialDir, sInitialFile, programStartFolderSources(key));

  txtDir->setText(q(sInitialDir));
  setWindowTitle(QString::fromUtf8(kCaption));

  m_splitterWidgets =
      std::make_unique<SplitterWidgets>(cVSplitter, this, std::vector<QWidget*>{tvXML},
                                        std::vector<QWidget*>{lvXML, pctHTMLView}, pctSplitterVert);
  cVSplitter.OnSplitterReposition = [this] { tvXML->viewport()->update(); };
  m_splitterWidgets->init(settingsKey());

  buildToolbar();
  m_views->checkStrip()->ClearCheckStrip();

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
  if (e->type() == QEvent::WindowActivate && !m_activated && !m_activating) firstActivation();
  return QWidget::event(e);
}

void XMLViewForm::firstActivation() {
  m_activating = true;
  m_views->SizeListColumns();
  setStaysOnTop(*this, true);
  activateWindow();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // The saved splitter position, once the window has its size.
  cVSplitter.clientActivated();
  m_activated = true;
  m_activating = false;
  // The results window opens once the activation has been handled and the start file is
  // displayed.
  if (bShowResultsOnActivate) {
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
    SaveChangesToFile();
    cVSplitter.clientQueryUnload();
    Unload();
  }
  e->accept();
}

void XMLViewForm::Unload() {
  if (m_unloaded) return;
  m_unloaded = true;
  tmrDisplayFile.stop();
  try {
    ClearViews();
    m_browsers->unloadXMLView();
    m_displaysContainer = false;
    RemoveDirIfSet(sWorkDir);
    m_browsers->unloadHTMLView();
    clsRegistry& registry = clsRegistry::shared();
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
  emit unloaded(q(sInitialDir));
}

// ---- folder and file list --------------------------------------------------------------------

std::string XMLViewForm::selectedLine() const {
  const QListWidgetItem* item = lstFiles->currentItem();
  return item && item->isSelected() ? s(item->text()) : std::string();
}

std::string XMLViewForm::CurrentFile() const {
  return displayedFilePath(m_listedFolder, selectedLine(), emptyDirMarkerPath());
}

void XMLViewForm::FillFileList() {
  lstFiles->clear();
  std::string folder = s(txtDir->text());
  std::vector<std::string> names;
  if (DirExists(folder)) {
    SetWaitCursor();
    names = listXmlFiles(folder);
  }
  m_listedFolder = folder;
  const std::vector<std::string> lines = fileListLines(std::move(names));
  for (const std::string& line : lines) lstFiles->addItem(q(line));
  bool startFileFound = false;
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
  if (SelectFolderInto(text, false)) txtDir->setText(q(text));
  FillFileList();
  restoreTopmost();
}

// ---- display pipeline ------------------------------------------------------------------------

void XMLViewForm::StartDisplayFile() {
  SetBusy(true);
  tmrDisplayFile.start();
}

void XMLViewForm::emitStatus(const std::string& text) { emit StatusChanged(q(text)); }

void XMLViewForm::DisplayFile() {
  try {
    // The edits of the file shown so far, before its work copies are emptied.
    SaveChangesToFile();
    m_displayedFile.clear();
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
      // Both views show it when their modes are shown.
      m_browsers->showMarker(marker);
    } else {
      SetWaitCursor();
      m_browsers->hideBoth();
      emitStatus("Загрузка файла в редактируемый список ...");
      m_displayedFile = CurrentFile();
      LoadFileIntoTree();
      emitStatus("Загрузка файла в окно стиля Internet Explorer ...");
      if (m_browsers->available()) emitStatus("Загрузка документа в окно просмотра ...");
      // Each view's page is made when its mode is first shown for the file; with an empty tree
      // the graphical view shows nothing and stays hidden.
      m_browsers->showFile(CurrentFile(),
                           m_browsers->available() && m_views->treeModel().nodeCount() > 0);
    }
  } catch (const std::exception& e) {
    setCurrentError(51, e.what());
    ShowError(kDisplayErrorContext);
  } catch (...) {
    setCurrentError(51, kUnknownError);
    ShowError(kDisplayErrorContext);
  }
  emitStatus("");
  ResetWaitCursor();
}

void XMLViewForm::LoadFileIntoTree() {
  ClearViews();
  if (!PrepareWorkDir(oXMLViewer, sWorkDir)) return;
  const DisplayedFile opened =
      openForDisplay(oXMLViewer, CurrentFile(), sWorkDir, ContainerRecognition::ByRootName);
  m_displaysContainer = opened.container;
  m_displayedStamp = opened.stamp;
  // A reading that broke off fails the display, with the display's error message.
  if (opened.failure)
    throw std::runtime_error(opened.failure->empty() ? kUnknownError : *opened.failure);
  // The reading is over (a large file's reading threads have ended) and its buffers are freed:
  // that memory goes back to the system before the views' arrays are made, rather than staying
  // with the allocator beside the document for as long as the window shows it.
  process::returnFreedMemory();
  // Nothing loaded: the tree, the list and the strip stay empty.
  if (!opened.loaded) return;
  m_views->FillTree();
  m_views->ShowCheckSummary();
  if (selectedViewMode() == 0) {
    tvXML->setFocus();
    m_focusTreeAfterDisplay = true;
  }
}

void XMLViewForm::ClearViews() {
  m_views->clear();
  // The emptied views are drawn at once: the reading that follows holds the window for as long
  // as it takes, and the previous document must not stay on the screen meanwhile.
  pctTreeView->repaint();
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void XMLViewForm::SetBusy(bool b) {
  if (b && !m_busy) {
    m_focusBeforeBusy = QApplication::focusWidget();
    m_focusTreeAfterDisplay = false;
  }
  m_busy = b;
  for (QWidget* widget :
       std::initializer_list<QWidget*>{tbTreeMode, txtDir, cmdFind, cmdApply, lstFiles})
    widget->setEnabled(!b);
  // The tree, the list and the strip; the error buttons return to what the summary gave them.
  m_views->holdForDisplay(b);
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

int XMLViewForm::selectedViewMode() const {
  for (int mode = 0; mode < 3; ++mode)
    if (optViewMode[mode]->isChecked()) return mode;
  return -1;
}

void XMLViewForm::ApplyViewMode() {
  const int mode = selectedViewMode();
  QAction* separator = m_actions.htmlViewSeparator;
  QAction* htmlView = m_actions.htmlView;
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

void XMLViewForm::showChildWindow(const std::function<void()>& show) {
  dropTopmost();
  try {
    show();
  } catch (...) {
    // A window that cannot be shown leaves the viewer as it was.
  }
  restoreTopmost();
}

void XMLViewForm::ShowCheckResultsWindow() {
  ++m_resultsWindowOpenings;
  showChildWindow([this] {
    XMLCheckResultsForm results(oXMLViewer, CurrentFile(), this);
    results.setFolderChooser([](const std::string& prompt, const std::string& startDir) {
      return BrowseForFolder(startDir, prompt, false);
    });
    connect(&results, &XMLCheckResultsForm::goToElement, this,
            [this](qint32 lIndex) { m_views->displayElement(lIndex); });
    results.exec();
  });
}

void XMLViewForm::ShowSearchWindow() {
  showChildWindow([this] {
    XMLSearchForm search(this);
    search.fClient = this;
    search.exec();
  });
}

void XMLViewForm::OnSearchSuccess() { m_views->OnSearchSuccess(); }

// ---- saving and generated copies -------------------------------------------------------------

void XMLViewForm::saveAndCheckAgain() {
  SaveChangesToFile();
  ui::Message question;
  question.text = "Выполнить проверку файла заново ?";
  question.icon = ui::Icon::Question;
  question.buttons = ui::Buttons::YesNo;
  if (ui::prompter().show(question) != ui::Answer::Yes) return;
  // Once the file is shown again, a result with errors opens the check results window.
  connect(
      this, &XMLViewForm::displayFinished, this,
      [this] {
        if (!m_unloaded && !oXMLViewer.CheckResult_Bool()) ShowCheckResultsWindow();
      },
      Qt::SingleShotConnection);
  StartDisplayFile();
}

void XMLViewForm::GenerateFilesWithSchemes() {
  if (!m_displaysContainer) {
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
    // Old copies go whatever the letter case of their extension; the copies are made from the
    // members as the displayed file holds them, unpacked again when a save took them back.
    DeleteFiles(folder + "*.xml", LetterCase::Ignored);
    if (restoreWorkCopies(oXMLViewer, m_displayedFile, sWorkDir) &&
        oXMLViewer.AddSchemesInfoToXMLFiles(folder))
      ui::showMessage("Успешно завершено.", ui::Icon::Information);
    else
      ui::showMessage("При генерации файлов произошла ошибка.", ui::Icon::Error);
    ResetWaitCursor();
  }
  restoreTopmost();
}

XMLViewForm::SaveOutcome XMLViewForm::SaveChangesToFile() {
  if (!bModified) return SaveOutcome::NothingToSave;
  SaveOutcome outcome = SaveOutcome::Declined;
  ui::Message question;
  question.text = "Сохранить изменения в файле " + sModifiedFile + " ?";
  question.icon = ui::Icon::Question;
  question.buttons = ui::Buttons::YesNo;
  if (ui::prompter().show(question) == ui::Answer::Yes) {
    SetWaitCursor();
    QAction* save = m_actions.save;
    // A file changed on disk since it was shown is written over only when the user agrees;
    // declining leaves it as it is, without the error message. The edits go into the file as it
    // is on disk now, with its own formatting; one whose structure no longer matches the
    // document is refused.
    if (mayOverwrite(sModifiedFile, m_displayedStamp)) {
      std::unique_ptr<xml::Document> displayed =
          LoadXMLFile(sModifiedFile, true, xml::BlankText::Keep);
      const bool saved = !(save && save->isVisible()) ||
                         (displayed && refreshWorkCopies(*displayed, sModifiedFile, sWorkDir) &&
                          oXMLViewer.SaveChanges());
      const bool written =
          saved && displayed && writeBackDisplayedFile(*displayed, sModifiedFile, sWorkDir);
      outcome = written ? SaveOutcome::Written : SaveOutcome::Failed;
      // The file as this save left it is the one shown: the next save asks nothing about it.
      if (written && sModifiedFile == m_displayedFile) m_displayedStamp = fileStamp(sModifiedFile);
    }
    ResetWaitCursor();
    if (outcome == SaveOutcome::Failed)
      ui::showMessage("При сохранении данных в файл " + sModifiedFile + " произошла ошибка.",
                      ui::Icon::Warning);
  }
  if (m_actions.save) m_actions.save->setVisible(false);
  bModified = false;
  return outcome;
}

// ---- keys, pane geometry and the topmost state -----------------------------------------------

bool XMLViewForm::eventFilter(QObject* watched, QEvent* e) {
  if (watched == m_paneArea && e->type() == QEvent::Resize) {
    layoutPanes();
  } else if (watched == txtDir && e->type() == QEvent::MouseButtonDblClick) {
    if (txtDir->isEnabled()) chooseFolder();
    return true;
  } else if (watched == lstFiles && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      StartDisplayFile();
      return true;
    }
    if (key->key() == Qt::Key_F7 &&
        (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
      GenerateFilesWithSchemes();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void XMLViewForm::layoutPanes() {
  const int height = m_paneArea->height();
  for (QWidget* pane : std::initializer_list<QWidget*>{tvXML, pctSplitterVert, lvXML, pctHTMLView})
    pane->setGeometry(pane->x(), 0, pane->width(), height);
  cVSplitter.clientResized();
}

bool XMLViewForm::isTopmost() const { return windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void XMLViewForm::dropTopmost() {
  if (m_activated) setStaysOnTop(*this, false);
}

void XMLViewForm::restoreTopmost() {
  if (m_activated && !m_unloaded) setStaysOnTop(*this, true);
}

}  // namespace ostrel::viewer
