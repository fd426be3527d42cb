#pragma once
// The viewer window on the offscreen platform: start folder and file, the file list, the
// display pipeline, the empty folder, view modes, the folder chooser, settings and closing.
#include "viewer/qt/XMLViewForm.h"
#include "viewer/qt/browser_control.h"
#include "viewer/qt/browser_views.h"

#include "engine/clsXMLViewer.h"
#include "platform/activation/activation.h"
#include "platform/ui/prompter.h"
#include "services/clsRegistry.h"
#include "tests/support/files.h"
#include "tests/viewer/tab_stops.h"
#include "viewer/folder_chooser.h"
#include "viewer/qt/XMLCheckResultsForm.h"
#include "viewer/qt/check_results_model.h"
#include "viewer/qt/edit_commands.h"
#include "viewer/qt/show_viewer.h"
#include "viewer/qt/tree_list_views.h"

#include <QAbstractItemModel>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace ostrel::viewer::test {

inline const std::string kExamples = OSTREL_SOURCE_DIR "/examples/";

class ScriptedDialog : public FolderDialog {
public:
  std::optional<std::string> chooseFolder(const std::string& preselected,
                                          const std::string& title) override {
    seenPreselected = preselected;
    seenTitle = title;
    if (whileOpen) whileOpen();
    return answer;
  }
  std::optional<std::string> answer;
  std::function<void()> whileOpen;
  std::string seenPreselected;
  std::string seenTitle;
};

class XMLViewFormTest : public QObject {
  Q_OBJECT

private:
  QTemporaryDir m_root;
  std::string m_docs;  // a folder with the three example documents
  ui::RecordingPrompter m_recorder;
  std::unique_ptr<ui::ScopedPrompter> m_scope;
  ScriptedDialog m_dialog;
  std::unique_ptr<clsXMLViewer> m_engine;
  std::unique_ptr<XMLViewForm> m_form;

  std::string root() const { return m_root.path().toStdString() + "/"; }

  template <typename T>
  T* child(const char* name) const {
    return m_form->findChild<T*>(QLatin1String(name));
  }
  QStringList fileLines() const {
    QStringList lines;
    auto* list = child<QListWidget>("lstFiles");
    for (int i = 0; i < list->count(); ++i) lines << list->item(i)->text();
    return lines;
  }
  int treeRows() const { return child<QTreeView>("tvXML")->model()->rowCount(); }
  int listRows() const { return child<QTreeView>("lvXML")->model()->rowCount(); }

  // A new window over a fresh engine, loaded and shown.
  void open(const std::string& dir, const std::string& file = "", bool showResults = false) {
    m_form.reset();
    m_engine = std::make_unique<clsXMLViewer>();
    m_engine->sSchemesDir = kExamples + "schemes/";
    m_form = std::make_unique<XMLViewForm>(*m_engine);
    m_form->sInitialDir = dir;
    m_form->sInitialFile = file;
    m_form->bDisplayCheckResultsOnInitialFileLoad = showResults;
    m_form->Load();
    m_form->show();
    m_form->activateWindow();
  }
  void closeForm() {
    m_form->close();
    QVERIFY(m_form->isUnloaded());
  }

  // Closes every modal window as soon as it is shown, keeping its title: the check results
  // window opens modally.
  QTimer m_modalCloser;
  QStringList m_modalTitles;
  std::function<void(QDialog&)> m_onModal;  // what the test does in it first

  clsRegistry m_registry;
  std::string key() const { return XMLViewForm::settingsKey(); }
  std::string storedLastDir() {
    return m_registry.GetValueAsString(RegistryRoot::CurrentUser, key(), "LastDir", "<none>");
  }

private slots:
  void initTestCase() {
    QVERIFY(m_root.isValid());
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(root() + "config"));
    qputenv("TMPDIR", QByteArray::fromStdString(root() + "tmp"));
    qputenv("XDG_DOCUMENTS_DIR", QByteArray::fromStdString(root() + "Документы"));
    std::filesystem::create_directories(root() + "tmp");
    m_docs = root() + "docs/";
    std::filesystem::create_directories(m_docs);
    for (const char* name :
         {"ExampleDeclaration_valid.xml", "ExampleDeclaration_errors.xml", "ExampleContainer.xml"})
      std::filesystem::copy_file(kExamples + "documents/" + name, m_docs + name);
    std::ofstream(m_docs + "notes.txt") << "not listed";
    m_scope = std::make_unique<ui::ScopedPrompter>(m_recorder);
    m_modalCloser.setInterval(0);
    connect(&m_modalCloser, &QTimer::timeout, this, [this] {
      if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
          dialog && dialog->isVisible()) {
        m_modalTitles << dialog->windowTitle();
        if (m_onModal) m_onModal(*dialog);
        dialog->reject();
      }
    });
    m_modalCloser.start();
    setFolderDialog(&m_dialog);
  }

  void init() {
    m_recorder.clear();
    std::filesystem::remove_all(root() + "config");
    m_dialog = ScriptedDialog();
    m_modalTitles.clear();
    m_onModal = nullptr;
  }

  void cleanup() {
    m_form.reset();
    activation::setPluginSearchPath(std::nullopt);
  }

  // Whether the process has loaded the browser engine's libraries.
  static bool browserEngineLoaded() {
    std::ifstream maps("/proc/self/maps");
    const std::string text((std::istreambuf_iterator<char>(maps)),
                           std::istreambuf_iterator<char>());
    return text.find("libQt6WebEngine") != std::string::npos;
  }

  // The list mode loads nothing of the browser engine. Without the browser module a browser
  // mode says once that it cannot show pages, and the list mode goes on as before. Runs before
  // any test that loads the module, which stays once loaded.
  void withoutBrowserModuleTheListModeRemains() {
    // The plugins without the browser module.
    const std::string modules = root() + "no-browser-module";
    std::filesystem::create_directories(modules);
    for (const std::string& folder : activation::pluginSearchPath()) {
      std::error_code ec;
      for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        if (name != kBrowserModuleFile && !std::filesystem::exists(modules + "/" + name))
          std::filesystem::create_symlink(entry.path(), modules + "/" + name);
      }
    }
    activation::setPluginSearchPath(std::vector<std::string>{modules});
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(treeRows(), 3);
    QVERIFY(!browserEngineLoaded());
    child<QRadioButton>("optViewMode1")->click();
    const std::vector<std::string> said{
        "Просмотр в браузере недоступен: модуль OstrelXMLViewer.Browser.so не найден в папках "
        "модулей (" +
        modules + ")"};
    QTRY_COMPARE(m_recorder.texts(), said);
    QVERIFY(!m_form->browsers().viewXML());
    QVERIFY(!browserEngineLoaded());
    child<QRadioButton>("optViewMode0")->click();
    QVERIFY(child<QWidget>("lvXML")->isVisible());
    auto* list = child<QListWidget>("lstFiles");
    list->setCurrentRow(2);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_form->CurrentFile(), m_docs + "ExampleDeclaration_valid.xml");
    QVERIFY(treeRows() > 0);
    child<QRadioButton>("optViewMode1")->click();
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_recorder.texts(), said);
    closeForm();
  }

  void cleanupTestCase() { setFolderDialog(nullptr); }

  // A start folder lists its XML files by name, selects the first and displays it; closing
  // writes the folder back with "/" as the last folder.
  void startFolderListsAndDisplaysFirst() {
    open(m_docs);
    QCOMPARE(fileLines(), QStringList({"ExampleContainer.xml", "ExampleDeclaration_errors.xml",
                                       "ExampleDeclaration_valid.xml"}));
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_form->CurrentFile(), m_docs + "ExampleContainer.xml");
    QCOMPARE(treeRows(), 3);
    QVERIFY(listRows() > 0);
    QCOMPARE(m_form->browsers().xmlViewFile(), m_docs + "ExampleContainer.xml");
    QCOMPARE(m_form->windowTitle(), QStringLiteral("Просмотр на диске"));
    QCOMPARE(child<QLineEdit>("txtDir")->text().toStdString(), m_docs);
    closeForm();
    QCOMPARE(m_form->sInitialDir, m_docs);
    QCOMPARE(storedLastDir(), m_docs);
    QCOMPARE(m_registry.GetValueAsNumber(RegistryRoot::CurrentUser, key(), "ViewMode", -1), 0);
  }

  // A start file is selected and displayed; the last folder is neither read nor written, and
  // the folder comes back as the file's folder.
  void startFileSelectedLastDirUntouched() {
    QVERIFY(m_registry.PutString(RegistryRoot::CurrentUser, key(), "LastDir", "/somewhere/"));
    open("/nonexistent/", m_docs + "ExampleDeclaration_valid.xml", true);
    QCOMPARE(child<QListWidget>("lstFiles")->currentItem()->text(),
             QStringLiteral("ExampleDeclaration_valid.xml"));
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_form->CurrentFile(), m_docs + "ExampleDeclaration_valid.xml");
    QVERIFY(m_form->showsResultsOnActivate());
    QTRY_COMPARE(m_form->resultsWindowOpenings(), 1);
    QTRY_COMPARE(m_modalTitles,
                 QStringList({QString::fromStdString("Результаты проверки файла " + m_docs +
                                                     "ExampleDeclaration_valid.xml")}));
    QCOMPARE(child<QPushButton>("lblCheckResults")->text(),
             QStringLiteral("Ошибок не обнаружено."));
    QVERIFY(!child<QPushButton>("cmdNextError")->isEnabled());
    QVERIFY(!child<QPushButton>("cmdPrevError")->isEnabled());
    closeForm();
    QCOMPARE(m_form->sInitialDir, m_docs.substr(0, m_docs.size() - 1));
    QCOMPARE(storedLastDir(), std::string("/somewhere/"));
  }

  // A start file whose name is not listed: the first line, and the results window is not asked
  // for.
  void startFileNotListedSelectsFirst() {
    open("", m_docs + "Missing.xml", true);
    QCOMPARE(child<QListWidget>("lstFiles")->currentRow(), 0);
    QVERIFY(!m_form->showsResultsOnActivate());
    QTRY_VERIFY(!m_form->isBusy());
    QTRY_VERIFY(m_form->firstActivationDone());
    QCOMPARE(m_form->resultsWindowOpenings(), 0);
  }

  // Neither the given folder nor a stored one exists: the documents folder is shown.
  void noFolderShowsDocumentsFolder() {
    QVERIFY(m_registry.PutString(RegistryRoot::CurrentUser, key(), "LastDir", "/gone/too/"));
    open("/nonexistent/");
    QCOMPARE(child<QLineEdit>("txtDir")->text().toStdString(), root() + "Документы/");
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(fileLines(), QStringList({"Каталог не содержит XML-файлов"}));
  }

  // A folder without XML files: one line, the marker document, empty views.
  void emptyFolderShowsMarker() {
    const std::string empty = root() + "empty/";
    std::filesystem::create_directories(empty);
    open(empty);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(fileLines(), QStringList({"Каталог не содержит XML-файлов"}));
    const std::string marker = m_form->CurrentFile();
    QVERIFY(marker.size() > 12);
    QCOMPARE(marker.substr(marker.size() - 13), std::string("/emptydir.xml"));
    QCOMPARE(testing::readAll(marker), std::string("<EmptyDir/>\n"));
    QCOMPARE(m_form->browsers().xmlViewFile(), marker);
    QCOMPARE(treeRows(), 0);
    QCOMPARE(listRows(), 0);
    QCOMPARE(child<QPushButton>("lblCheckResults")->text(), QString());
    QVERIFY(!child<QPushButton>("cmdNextError")->isEnabled());
    QVERIFY(!child<QPushButton>("cmdPrevError")->isEnabled());
    QVERIFY(m_recorder.messages().empty());
  }

  // The display runs once per start, busy meanwhile, with its status texts in order.
  void displayIsBusyAndReportsStatus() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    QSignalSpy status(m_form.get(), &XMLViewForm::StatusChanged);
    auto* list = child<QListWidget>("lstFiles");
    list->setCurrentRow(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QVERIFY(m_form->isBusy());
    for (const char* name : {"txtDir", "lstFiles", "tvXML", "lvXML", "cmdFind", "cmdApply",
                             "lblCheckResults", "cmdNextError", "tbTreeMode"})
      QVERIFY2(!child<QWidget>(name)->isEnabled(), name);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(status.count(), 3);
    QCOMPARE(status.at(0).at(0).toString(),
             QStringLiteral("Загрузка файла в редактируемый список ..."));
    QCOMPARE(status.at(1).at(0).toString(),
             QStringLiteral("Загрузка файла в окно стиля Internet Explorer ..."));
    QCOMPARE(status.at(2).at(0).toString(), QString());
    QCOMPARE(child<QPushButton>("lblCheckResults")->text(), QStringLiteral("Обнаружены ошибки."));
    QVERIFY(child<QPushButton>("cmdNextError")->isEnabled());
    QVERIFY(child<QPushButton>("cmdPrevError")->isEnabled());
    QVERIFY(child<QLineEdit>("txtDir")->isEnabled());
  }

  // After a display from the file list the tree has the focus; the summary opens the results
  // window from the keyboard.
  void keyboardFlow() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    auto* list = child<QListWidget>("lstFiles");
    list->setCurrentRow(2);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_form->CurrentFile(), m_docs + "ExampleDeclaration_valid.xml");
    QTRY_COMPARE(QApplication::focusWidget(), child<QWidget>("tvXML"));
    auto* summary = child<QPushButton>("lblCheckResults");
    QCOMPARE(summary->text(), QStringLiteral("Ошибок не обнаружено."));
    summary->setFocus();
    QTest::keyClick(summary, Qt::Key_Space);
    QCOMPARE(m_form->resultsWindowOpenings(), 1);
    QCOMPARE(m_modalTitles.size(), 1);
    QVERIFY(m_form->isTopmost());
  }

  // Closing while a display runs waits for its end; nothing stops the closing.
  void closeWhileBusyWaitsForTheDisplay() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    QSignalSpy unloaded(m_form.get(), &XMLViewForm::unloaded);
    m_form->StartDisplayFile();
    QVERIFY(!m_form->close());
    QVERIFY(!m_form->isUnloaded());
    QTRY_VERIFY(m_form->isUnloaded());
    QCOMPARE(unloaded.count(), 1);
    QVERIFY(!m_form->isVisible());
  }

  // A damaged settings file is reported once; the window opens with the defaults and writes
  // fresh settings when it closes.
  void damagedSettingsOpenWithDefaults() {
    std::filesystem::create_directories(root() + "config/Ostrel");
    std::ofstream(root() + "config/Ostrel/registry.json") << "{ not a hive";
    open("/nonexistent/");
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_recorder.messages().size(), std::size_t{1});
    QCOMPARE(m_recorder.messages()[0].icon, ui::Icon::Warning);
    QCOMPARE(m_form->selectedViewMode(), 0);
    QCOMPARE(child<QLineEdit>("txtDir")->text().toStdString(), root() + "Документы/");
    closeForm();
    QCOMPARE(storedLastDir(), root() + "Документы/");
  }

  // The error walk of the strip and going to an element from the results window.
  void errorWalkAndResultsWindow() {
    open("", m_docs + "ExampleDeclaration_errors.xml");
    QTRY_VERIFY(!m_form->isBusy());
    auto* message = child<QLabel>("lblNodeCheckResult");
    auto* next = child<QPushButton>("cmdNextError");
    QVERIFY(next->isEnabled());
    message->clear();
    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(!message->text().isEmpty());

    const QString firstMessage = message->text();
    QTest::mouseClick(next, Qt::LeftButton);
    QVERIFY(message->text() != firstMessage);
    m_onModal = [](QDialog& dialog) {
      auto& results = static_cast<XMLCheckResultsForm&>(dialog);
      results.grid()->setCurrentIndex(results.model()->index(0, 0));
      results.showElement();
    };
    QTest::mouseClick(child<QPushButton>("lblCheckResults"), Qt::LeftButton);
    QCOMPARE(m_form->resultsWindowOpenings(), 1);
    const CheckResultRow& first = m_engine->checkResults().front();
    QCOMPARE(message->toolTip().toStdString(), first.dsc);
  }

  // A folder typed but not applied does not redirect the displayed file; Enter applies it.
  void typedFolderTakesEffectWithEnter() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    auto* dir = child<QLineEdit>("txtDir");
    dir->setText(QString::fromStdString(root() + "empty"));
    QCOMPARE(m_form->CurrentFile(), m_docs + "ExampleContainer.xml");
    dir->setFocus();
    QTest::keyClick(dir, Qt::Key_Return);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(fileLines(), QStringList({"Каталог не содержит XML-файлов"}));
  }

  // No line selected when a display starts: the warning.
  void noLineSelectedWarns() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    m_recorder.clear();
    child<QListWidget>("lstFiles")->setCurrentRow(-1);
    m_form->StartDisplayFile();
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_recorder.texts(), std::vector<std::string>({"Не выбран файл"}));
    QCOMPARE(m_recorder.messages()[0].icon, ui::Icon::Warning);
  }

  // A file that does not load: the loader's message, empty views, the browser still sent to
  // the file.
  void unloadableFileLeavesViewsEmpty() {
    const std::string bad = root() + "bad/";
    std::filesystem::create_directories(bad);
    std::ofstream(bad + "broken.xml") << "<a><b></a>";
    open(bad);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>({"Ошибка при загрузке файла " + bad + "broken.xml"}));
    QCOMPARE(treeRows(), 0);
    QCOMPARE(child<QPushButton>("lblCheckResults")->text(), QString());
    QCOMPARE(m_form->browsers().xmlViewFile(), bad + "broken.xml");
  }

  // A file that vanished after the listing: the loader's message, then the browser's once the
  // XML view is shown, and the window stays usable.
  void vanishedFileIsReported() {
    const std::string folder = root() + "vanishing/";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(m_docs + "ExampleDeclaration_valid.xml", folder + "a.xml");
    std::filesystem::copy_file(m_docs + "ExampleDeclaration_valid.xml", folder + "b.xml");
    open(folder);
    QTRY_VERIFY(!m_form->isBusy());
    QVERIFY(treeRows() > 0);
    m_recorder.clear();
    std::filesystem::remove(folder + "b.xml");
    auto* list = child<QListWidget>("lstFiles");
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>({"Ошибка при загрузке файла " + folder + "b.xml"}));
    child<QRadioButton>("optViewMode1")->click();
    // The browser engine may be starting still: a generous bound, not a delay.
    QTRY_COMPARE_WITH_TIMEOUT(
        m_recorder.texts(),
        std::vector<std::string>(
            {"Ошибка при загрузке файла " + folder + "b.xml", "Ошибка при отображении файла"}),
        60000);
    QCOMPARE(treeRows(), 0);
    QVERIFY(list->isEnabled());
    QTest::mouseClick(child<QToolButton>("cmdApply"), Qt::LeftButton);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(fileLines(), QStringList({"a.xml"}));
    QVERIFY(treeRows() > 0);
  }

  // Dragging the bar between tree and list resizes both; the position is kept in twips when
  // the window closes and comes back at the next window's first activation.
  void splitterDragSavedAndRestored() {
    open(m_docs);
    m_form->resize(1000, 700);
    QTRY_VERIFY(m_form->firstActivationDone());
    QTRY_VERIFY(!m_form->isBusy());
    auto* bar = child<QWidget>("pctSplitterVert");
    auto* tree = child<QWidget>("tvXML");
    auto* list = child<QWidget>("lvXML");
    const int start = bar->x();
    QCOMPARE(tree->width(), start);
    auto send = [bar](QEvent::Type type, int x, Qt::MouseButtons buttons) {
      QMouseEvent event(type, QPointF(x, 5), bar->mapToGlobal(QPointF(x, 5)),
                        type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                        Qt::NoModifier);
      QApplication::sendEvent(bar, &event);
    };
    send(QEvent::MouseButtonPress, 4, Qt::LeftButton);
    send(QEvent::MouseMove, 64, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, 64, Qt::NoButton);
    QCOMPARE(bar->x(), start + 60);
    QCOMPARE(tree->width(), start + 60);
    QCOMPARE(list->x(), bar->x() + bar->width());
    QCOMPARE(list->x() + list->width(), list->parentWidget()->width());
    closeForm();
    QCOMPARE(m_registry.GetValueAsNumber(RegistryRoot::CurrentUser, key(), "VSplitterLeft", -1),
             (start + 60) * 15);

    open(m_docs);
    m_form->resize(1000, 700);
    QTRY_VERIFY(m_form->firstActivationDone());
    QTRY_COMPARE(child<QWidget>("pctSplitterVert")->x(), start + 60);
  }

  // A work folder that cannot be made: its message, nothing loaded, the window usable.
  void workFolderThatCannotBeMade() {
    const std::string blocked = root() + "blocked/";
    std::filesystem::create_directories(blocked);
    std::ofstream(blocked + "ostrel-" + std::to_string(::geteuid())) << "not a folder";
    qputenv("TMPDIR", QByteArray::fromStdString(blocked));
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    qputenv("TMPDIR", QByteArray::fromStdString(root() + "tmp"));
    QVERIFY(!m_recorder.texts().empty());
    QCOMPARE(m_recorder.texts().front().rfind("Ошибка при создании каталога ", 0), std::size_t{0});
    QCOMPARE(treeRows(), 0);
    QVERIFY(child<QListWidget>("lstFiles")->isEnabled());
    m_recorder.clear();
    QTest::mouseClick(child<QToolButton>("cmdApply"), Qt::LeftButton);
    QTRY_VERIFY(!m_form->isBusy());
    QVERIFY(treeRows() > 0);
    QVERIFY(m_recorder.messages().empty());
  }

  // The stored view mode: 2 falls back to 0 without a renderer (its option hidden); 1 shows
  // the browser pane; a mode outside the options shows mode 0.
  void storedViewMode_data() {
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("selected");
    QTest::newRow("list") << 0 << 0;
    QTest::newRow("browser") << 1 << 1;
    QTest::newRow("graphical without renderer") << 2 << 0;
    QTest::newRow("out of range") << 7 << 0;
  }
  void storedViewMode() {
    QFETCH(int, stored);
    QFETCH(int, selected);
    QVERIFY(m_registry.PutNumber(RegistryRoot::CurrentUser, key(), "ViewMode", stored));
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_form->selectedViewMode(), selected);
    QVERIFY(child<QRadioButton>("optViewMode2")->isHidden());
    QCOMPARE(child<QWidget>("pctBrowser")->isVisible(), selected == 1);
    QCOMPARE(child<QWidget>("pctTreeView")->isVisible(), selected != 1);
    QCOMPARE(child<QWidget>("lvXML")->isVisible(), selected == 0);
    closeForm();
    QCOMPARE(m_registry.GetValueAsNumber(RegistryRoot::CurrentUser, key(), "ViewMode", -1),
             selected);
  }

  // Switching the mode by its option shows the panes of that mode.
  void optionSwitchesPanes() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    QTest::mouseClick(child<QRadioButton>("optViewMode1"), Qt::LeftButton);
    QVERIFY(child<QWidget>("pctBrowser")->isVisible());
    QVERIFY(!child<QWidget>("pctTreeView")->isVisible());
    QTest::mouseClick(child<QRadioButton>("optViewMode0"), Qt::LeftButton);
    QVERIFY(!child<QWidget>("pctBrowser")->isVisible());
    QVERIFY(child<QWidget>("lvXML")->isVisible());
    QVERIFY(!child<QWidget>("pctHTMLView")->isVisible());
    // A screen reader toggles the option through its action, without a click: the same switch.
    QAccessibleInterface* option =
        QAccessible::queryAccessibleInterface(child<QRadioButton>("optViewMode1"));
    QVERIFY(option && option->actionInterface());
    option->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(child<QRadioButton>("optViewMode1")->isChecked());
    QVERIFY(child<QWidget>("pctBrowser")->isVisible());
    QVERIFY(!child<QWidget>("pctTreeView")->isVisible());
  }

  // The chooser starts at the folder shown with its title, without the topmost state; the
  // chosen folder keeps its letter case with "/"; cancelling still refreshes the list.
  void chooserSetsFolderAndRefreshes() {
    open(m_docs);
    QTRY_VERIFY(m_form->firstActivationDone());
    QTRY_VERIFY(!m_form->isBusy());
    QVERIFY(m_form->isTopmost());
    const std::string mixed = root() + "Mixed Case";
    std::filesystem::create_directories(mixed);
    bool topmostWhileOpen = true;
    m_dialog.answer = mixed;
    m_dialog.whileOpen = [&] { topmostWhileOpen = m_form->isTopmost(); };
    QTest::mouseClick(child<QToolButton>("cmdFind"), Qt::LeftButton);
    QCOMPARE(m_dialog.seenPreselected, m_docs);
    QCOMPARE(m_dialog.seenTitle, std::string("Выбор папки"));
    QVERIFY(!topmostWhileOpen);
    QVERIFY(m_form->isTopmost());
    QCOMPARE(child<QLineEdit>("txtDir")->text().toStdString(), mixed + "/");
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(fileLines(), QStringList({"Каталог не содержит XML-файлов"}));

    m_dialog.answer = std::nullopt;
    child<QLineEdit>("txtDir")->setText(QString::fromStdString(m_docs));
    QTest::mouseClick(child<QToolButton>("cmdFind"), Qt::LeftButton);
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(fileLines().size(), 3);
  }

  // The toolbar holds every command, the graphical view's disabled; "Save" and the graphical
  // view's buttons are hidden in mode 0.
  void toolbarButtons() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    auto* toolbar = child<QToolBar>("tbTreeMode");
    QStringList keys;
    for (QAction* action : toolbar->actions()) keys << action->objectName();
    QCOMPARE(keys, QStringList({"Open", "Close", "Up", "Search", "Edit", "Delete", "Save",
                                "HTMLViewSeparator", "HTMLView"}));
    for (QAction* action : toolbar->actions()) {
      // A hidden action counts as disabled.
      const bool enabled = !action->isSeparator() && action->objectName() != "Save" &&
                           !action->objectName().startsWith("HTMLView");
      QVERIFY2(action->isEnabled() == enabled, qPrintable(action->objectName()));
      QCOMPARE(action->isVisible(),
               action->objectName() != "Save" && !action->objectName().startsWith("HTMLView"));
    }
    QCOMPARE(toolbar->actions().at(0)->toolTip(), QStringLiteral("Открыть все уровни"));
    auto* find = child<QToolButton>("cmdFind");
    QVERIFY(find->text().isEmpty());
    QVERIFY(!find->icon().isNull());
    QCOMPARE(find->accessibleName(), QStringLiteral("Изменить каталог"));
    QVERIFY(!m_form->windowIcon().isNull());
    QCOMPARE(child<QToolButton>("cmdApply")->accessibleName(),
             QStringLiteral("Показать список файлов в каталоге"));
  }

  // Tab walks the controls in reading order, each with a name a screen reader says.
  void tabOrderFollowsReading() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    const TabStops stops = tabStops(m_form.get());
    QCOMPARE(stops.names,
             QStringList({"lblCheckResults", "lblNodeCheckResult", "cmdPrevError", "cmdNextError",
                          "tvXML", "lvXML", "optViewMode0", "optViewMode1", "txtDir", "cmdFind",
                          "cmdApply", "lstFiles"}));
    QCOMPARE(stops.spoken.mid(4),
             QStringList({"Дерево документа", "Элементы выбранного узла", "редактируемый список",
                          "стиль Internet Explorer", "Каталог", "Изменить каталог",
                          "Показать список файлов в каталоге", "XML-файлы каталога"}));
  }

  // openViewer: the window opens at once; closing it calls closed once with the folder.
  void openViewerCallsClosedOnce() {
    clsXMLViewer engine;
    engine.sSchemesDir = kExamples + "schemes/";
    int closedCalls = 0;
    std::string closedDir;
    std::vector<std::string> statuses;
    ViewerOptions options;
    options.sInitialDir = m_docs;
    openViewer(
        engine, options, [&](const std::string& s) { statuses.push_back(s); },
        [&](const std::string& dir) {
          ++closedCalls;
          closedDir = dir;
        });
    XMLViewForm* form = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* f = qobject_cast<XMLViewForm*>(widget)) form = f;
    QVERIFY(form);
    QTRY_VERIFY(!form->isBusy());
    QTRY_VERIFY(form->firstActivationDone());
    QVERIFY(form->isMaximized());
    QVERIFY(!statuses.empty());
    QCOMPARE(statuses.back(), std::string());
    QPointer<XMLViewForm> guard(form);
    form->close();
    QCOMPARE(closedCalls, 0);
    QTRY_VERIFY(guard.isNull());
    QCOMPARE(closedCalls, 1);
    QCOMPARE(closedDir, m_docs);
  }

  // Shows a copy of a declaration (the valid one unless told) with its DeclarationKind selected
  // in the list, the editor answering "ЭК".
  void showDeclarationKind(const std::string& folderName, std::string& file,
                           const char* source = "ExampleDeclaration_valid.xml") {
    const std::string folder = root() + folderName + "/";
    file = folder + "a.xml";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(m_docs + source, file);
    open(folder);
    QTRY_VERIFY(!m_form->isBusy() && treeRows() > 0);
    ElementListModel& model = m_form->views().listModel();
    int row = -1;
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.index(r, 2).data().toString() == "DeclarationKind") row = r;
    m_form->views().list()->setCurrentIndex(model.index(row, 0));
    m_form->editCommands().setAsker([](QString& v) {
      v = QStringLiteral("ЭК");
      return true;
    });
    m_recorder.clear();
  }
  // The same with the value changed to "ЭК".
  void editDeclarationKind(const std::string& folderName, std::string& file,
                           const char* source = "ExampleDeclaration_valid.xml") {
    showDeclarationKind(folderName, file, source);
    m_form->editCommands().EditSelectedElement();
  }

  // The "Save" button writes the edited value into the file, which changes only there.
  void saveWritesTheEditedValue() {
    std::string file;
    editDeclarationKind("save", file);
    QAction* save = child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save");
    QVERIFY(save->isVisible());
    std::string expected = testing::readAll(file);
    const std::string before = "<DeclarationKind>ИМ<";
    expected.replace(expected.find(before), before.size(), "<DeclarationKind>ЭК<");
    m_recorder.script(ui::Answer::Yes);
    m_recorder.script(ui::Answer::No);
    save->trigger();
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>({"Сохранить изменения в файле " + file + " ?",
                                       "Выполнить проверку файла заново ?"}));
    QCOMPARE(testing::readAll(file), expected);
    QVERIFY(!save->isVisible());
    // Nothing is left to save: closing asks nothing.
    m_recorder.clear();
    closeForm();
    QVERIFY(m_recorder.texts().empty());
  }

  // Ctrl+S saves as the button does, and only while there is something to save.
  void ctrlSSavesWhileTheButtonIsShown() {
    std::string file;
    editDeclarationKind("ctrl-s", file);
    QTreeView* list = m_form->views().list();
    m_form->activateWindow();
    QTRY_VERIFY(m_form->isActiveWindow());
    list->setFocus();
    m_recorder.clear();
    m_recorder.script(ui::Answer::Yes);
    m_recorder.script(ui::Answer::No);
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>({"Сохранить изменения в файле " + file + " ?",
                                       "Выполнить проверку файла заново ?"}));
    QVERIFY(testing::readAll(file).find("<DeclarationKind>ЭК<") != std::string::npos);
    m_recorder.clear();
    QTest::keyClick(list, Qt::Key_S, Qt::ControlModifier);
    QVERIFY(m_recorder.texts().empty());
  }

  // Declining to save on closing drops the edits and leaves the file as it was.
  void declinedSaveKeepsTheFile() {
    std::string file;
    editDeclarationKind("decline", file);
    const std::string original = testing::readAll(file);
    m_recorder.script(ui::Answer::No);
    closeForm();
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>({"Сохранить изменения в файле " + file + " ?"}));
    QCOMPARE(testing::readAll(file), original);
  }

  // F7 in the file list: a plain document is refused without the chooser; a container's
  // members go into the chosen folder, which is kept.
  void generateFilesWithSchemes() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    auto* list = child<QListWidget>("lstFiles");
    const auto show = [&](const QString& name) {
      list->setCurrentItem(list->findItems(name, Qt::MatchExactly).front());
      list->setFocus();
      QTest::keyClick(list, Qt::Key_Return);
    };
    show("ExampleDeclaration_valid.xml");
    QTRY_VERIFY(!m_form->isBusy());
    m_recorder.clear();
    QTest::keyClick(list, Qt::Key_F7);
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>(
                 {"Файл не является контейнером: выполнение операции невозможно."}));
    QVERIFY(m_dialog.seenTitle.empty());

    show("ExampleContainer.xml");
    QTRY_VERIFY(!m_form->isBusy());
    const std::string out = root() + "generated/";
    std::filesystem::create_directories(out);
    std::ofstream(out + "old.xml") << "<old/>";
    m_dialog.answer = out;
    m_recorder.clear();
    QTest::keyClick(list, Qt::Key_F7);
    QCOMPARE(m_dialog.seenTitle, std::string("Выберите каталог для размещения XML-файлов"));
    QCOMPARE(m_recorder.texts(), std::vector<std::string>({"Успешно завершено."}));
    QVERIFY(!std::filesystem::exists(out + "old.xml"));
    QVERIFY(!std::filesystem::is_empty(out));
    QCOMPARE(m_registry.GetValueAsString(RegistryRoot::CurrentUser, GetRegKeyPath("MAIN\\DIR", ""),
                                         "XMLWithSchemesDir", "<none>"),
             out);
  }

  // An element marked for deletion leaves the file with the blank before it.
  void saveRemovesADeletedElement() {
    std::string file;
    editDeclarationKind("delete", file);
    std::string expected = testing::readAll(file);
    const std::string kind = "<DeclarationKind>ИМ<";
    expected.replace(expected.find(kind), kind.size(), "<DeclarationKind>ЭК<");
    const std::string date = "\n  <DeclarationDate>2024-05-24</DeclarationDate>";
    expected.erase(expected.find(date), date.size());
    ElementListModel& model = m_form->views().listModel();
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.index(r, 2).data().toString() == "DeclarationDate")
        m_form->editCommands().ApplyElementValue(*model.nodeAt(r), QString());
    m_recorder.script(ui::Answer::Yes);
    m_recorder.script(ui::Answer::No);
    child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save")->trigger();
    QCOMPARE(testing::readAll(file), expected);
  }

  // A file changed on disk since it was shown is not written over when the user says No.
  void changedFileIsNotOverwritten() {
    std::string file;
    editDeclarationKind("changed", file);
    std::ofstream(file, std::ios::app) << "<!-- changed -->\n";
    const std::string changed = testing::readAll(file);
    m_recorder.script(ui::Answer::Yes);
    m_recorder.script(ui::Answer::No);
    m_recorder.script(ui::Answer::No);
    child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save")->trigger();
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>(
                 {"Сохранить изменения в файле " + file + " ?",
                  "Файл " + file + " был изменён после открытия. Записать изменения поверх него ?",
                  "Выполнить проверку файла заново ?"}));
    QCOMPARE(testing::readAll(file), changed);
  }

  // Yes to the check again shows the saved file anew; a valid file opens no results window.
  void saveThenCheckAgain() {
    std::string file;
    editDeclarationKind("recheck", file);
    m_recorder.script(ui::Answer::Yes);
    m_recorder.script(ui::Answer::Yes);
    child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save")->trigger();
    QTRY_VERIFY(!m_form->isBusy());
    QCOMPARE(m_form->resultsWindowOpenings(), 0);
    ElementListModel& model = m_form->views().listModel();
    QString kind;
    for (int r = 0; r < model.rowCount(); ++r)
      if (model.index(r, 2).data().toString() == "DeclarationKind")
        kind = model.index(r, 1).data().toString();
    QCOMPARE(kind, QStringLiteral("ЭК"));
  }

  // Edits belong to the document shown: with another line of the list selected but not shown,
  // the questions name the shown file and the save writes it; the other file stays as it was.
  void editsBelongToTheDisplayedFile() {
    const std::string folder = root() + "displayed/";
    std::filesystem::create_directories(folder);
    const std::string other = folder + "b.xml";
    std::filesystem::copy_file(m_docs + "ExampleDeclaration_valid.xml", other);
    const std::string otherBefore = testing::readAll(other);
    std::string file;
    showDeclarationKind("displayed", file);
    QCOMPARE(fileLines(), QStringList({"a.xml", "b.xml"}));
    child<QListWidget>("lstFiles")->setCurrentRow(1);
    QCOMPARE(m_form->CurrentFile(), other);
    m_form->editCommands().EditSelectedElement();
    m_recorder.script(ui::Answer::Yes);
    m_recorder.script(ui::Answer::No);
    child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save")->trigger();
    QCOMPARE(m_recorder.texts(),
             std::vector<std::string>({"Сохранить изменения в файле " + file + " ?",
                                       "Выполнить проверку файла заново ?"}));
    QVERIFY(testing::readAll(file).find("<DeclarationKind>ЭК<") != std::string::npos);
    QCOMPARE(testing::readAll(other), otherBefore);
  }

  // Check again after a save: once the file is shown anew, a result with errors opens the
  // results window.
  void saveThenCheckAgainWithErrorsOpensTheResults() {
    std::string file;
    editDeclarationKind("recheck-errors", file, "ExampleDeclaration_errors.xml");
    m_recorder.script(ui::Answer::Yes);
    m_recorder.script(ui::Answer::Yes);
    child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save")->trigger();
    QTRY_VERIFY(!m_form->isBusy());
    QTRY_COMPARE(m_form->resultsWindowOpenings(), 1);
  }

  // The folder's two buttons stand right beside its field, however wide the window is.
  void folderButtonsBesideTheField() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy());
    m_form->showNormal();
    m_form->resize(1600, 900);
    QTRY_COMPARE(m_form->width(), 1600);
    auto* dir = child<QLineEdit>("txtDir");
    auto* find = child<QToolButton>("cmdFind");
    auto* apply = child<QToolButton>("cmdApply");
    QTRY_VERIFY(find->x() - (dir->x() + dir->width()) <= 2);
    QVERIFY(apply->x() - (find->x() + find->width()) <= 2);
    QVERIFY(apply->x() + apply->width() < child<QListWidget>("lstFiles")->width() / 2);
  }

  // Displaying another file paints the tree empty before the file is read.
  void reloadPaintsTheTreeEmptyFirst() {
    open(m_docs);
    QTRY_VERIFY(!m_form->isBusy() && treeRows() > 0);
    QTreeView* tree = child<QTreeView>("tvXML");
    struct PaintedRows : QObject {
      QAbstractItemModel* model = nullptr;
      QList<int> rows;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) rows << model->rowCount();
        return false;
      }
    } painted;
    painted.model = tree->model();
    tree->viewport()->installEventFilter(&painted);
    auto* list = child<QListWidget>("lstFiles");
    list->setCurrentRow(1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Return);
    QTRY_VERIFY(!m_form->isBusy() && treeRows() > 0);
    tree->viewport()->removeEventFilter(&painted);
    QVERIFY2(painted.rows.contains(0), qPrintable(QString::number(painted.rows.size())));
  }
};

}  // namespace ostrel::viewer::test
