// The viewer as a desktop program: Qt's own dialogs and menus in Russian, the copies with schemas
// (F7) written over old ones and right after a save, and a screen reader's press on a tool button
// answered before the command asks its question.

#include "platform/ui/qt/accessible_tool_button.h"
#include "platform/ui/qt/qt_translations.h"
#include "tests/support/files.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/folder_chooser.h"
#include "viewer/qt/edit_commands.h"
#include "viewer/qt/element_list_model.h"
#include "viewer/qt/qt_folder_dialog.h"
#include "viewer/qt/tree_list_views.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace ostrel::viewer::test {

// The folder chooser's answer, and what it was asked.
class AnsweringDialog : public FolderDialog {
public:
  std::optional<std::string> chooseFolder(const std::string&, const std::string& title) override {
    titles.push_back(title);
    return answer;
  }
  std::optional<std::string> answer;
  std::vector<std::string> titles;
};

class DesktopTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<ViewerHarness> m_viewer;
  AnsweringDialog m_dialog;
  std::string m_container;  // the examples' container, in a folder of the harness

  bool openContainer() {
    m_viewer = std::make_unique<ViewerHarness>();
    m_container = m_viewer->folder("docs") + "ExampleContainer.xml";
    std::filesystem::copy_file(ViewerHarness::kExamples + "documents/ExampleContainer.xml",
                               m_container);
    return m_viewer->open(m_container);
  }
  QAction* toolbarAction(const char* key) const {
    return m_viewer->child<QToolBar>("tbTreeMode")->findChild<QAction*>(QLatin1String(key));
  }
  QToolButton* toolbarButton(const char* key) const {
    return qobject_cast<QToolButton*>(
        m_viewer->child<QToolBar>("tbTreeMode")->widgetForAction(toolbarAction(key)));
  }
  // F7 in the file list.
  void generateCopies() {
    auto* files = m_viewer->child<QListWidget>("lstFiles");
    files->setFocus();
    QTest::keyClick(files, Qt::Key_F7);
  }
  // The names of the folder's files whose content holds text.
  static std::vector<std::string> filesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& name : ostrel::testing::entries(folder))
      if (std::filesystem::is_regular_file(folder + name) &&
          ostrel::testing::readAll(folder + name).find(text) != std::string::npos)
        names.push_back(name);
    return names;
  }

private slots:
  void initTestCase() {
    ui::installQtTranslations();
    ui::installAccessibleToolButtons();
    setFolderDialog(&m_dialog);
  }
  void init() { m_dialog = AnsweringDialog(); }
  void cleanup() { m_viewer.reset(); }
  void cleanupTestCase() { setFolderDialog(nullptr); }

  // The toolkit's folder dialog, the one "Выбор папки" shows, speaks Russian: its buttons and
  // its labels.
  void folderDialogInRussian() {
    QStringList buttons;
    QStringList labels;
    QTimer::singleShot(0, this, [&] {
      QTRY_VERIFY(qobject_cast<QFileDialog*>(QApplication::activeModalWidget()));
      auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
      for (QAbstractButton* button : dialog->findChild<QDialogButtonBox*>()->buttons())
        buttons << button->text();
      for (QLabel* label : dialog->findChildren<QLabel*>()) labels << label->text();
      dialog->reject();
    });
    const std::optional<std::string> chosen =
        QtFolderDialog::instance().chooseFolder(QDir::tempPath().toStdString(), "Выбор папки");
    QVERIFY(!chosen);
    buttons.sort();
    QCOMPARE(buttons, QStringList({QStringLiteral("&Выбрать"), QStringLiteral("Отмена")}));
    QVERIFY2(labels.contains(QStringLiteral("Перейти к:")) &&
                 labels.contains(QStringLiteral("Каталог:")),
             qPrintable(labels.join(u'|')));
    QVERIFY2(!labels.contains(QStringLiteral("Look in:")), qPrintable(labels.join(u'|')));
  }

  // Qt's own context menu of a text field (the folder field's) speaks Russian too.
  void textFieldMenuInRussian() {
    QLineEdit field(QStringLiteral("/srv/"));
    std::unique_ptr<QMenu> menu(field.createStandardContextMenu());
    QStringList texts;
    for (QAction* action : menu->actions())
      if (!action->isSeparator()) texts << action->text().section(u'\t', 0, 0);
    QVERIFY2(texts.contains(QStringLiteral("&Копировать")), qPrintable(texts.join(u'|')));
    QVERIFY2(!texts.contains(QStringLiteral("&Copy")), qPrintable(texts.join(u'|')));
  }

  // F7 clears the chosen folder's old copies whatever the letter case of their extension, and
  // leaves its other files and folders; the new copies stand there alone.
  void generatedCopiesReplaceOldOnesInAnyCase() {
    QVERIFY(openContainer());
    const std::string target = m_viewer->folder("copies");
    for (const char* name : {"OldDoc_DocBody_9.XML", "old.xml", "Old.Xml", "notes.txt"})
      std::ofstream(target + name) << "<Old/>";
    std::filesystem::create_directories(target + "kept.XML");
    m_dialog.answer = target;
    generateCopies();
    QTRY_COMPARE(m_viewer->recorder.texts(), std::vector<std::string>{"Успешно завершено."});
    const std::vector<std::string> names = ostrel::testing::entries(target);
    QCOMPARE(filesHolding(target, "<Old/>"), std::vector<std::string>{"notes.txt"});
    QVERIFY(std::find(names.begin(), names.end(), "kept.XML") != names.end());
    QCOMPARE(filesHolding(target, "xsi:schemaLocation").size(), names.size() - 2);
    QVERIFY(names.size() > 3);
  }

  // A container's value edited and saved, the check not run again: F7 writes the copies of the
  // members as saved, the edited value among them.
  void generatedCopiesRightAfterASave() {
    QVERIFY(openContainer());
    TreeListViews& views = m_viewer->form->views();
    XMLTreeModel& tree = views.treeModel();
    int32_t second = 0;
    for (int32_t n = 1, seen = 0; n <= tree.nodeCount() && second == 0; ++n)
      if (tree.nodeOfNumber(n)->sItem == "InventDocument" && ++seen == 2) second = n;
    QVERIFY(second > 0);
    views.tree()->setCurrentIndex(tree.TreeNodeByIndex(second));
    ElementListModel& list = views.listModel();
    for (int row = 0; row < list.rowCount(); ++row)
      if (list.index(row, 2).data().toString() == QLatin1String("DocNumber"))
        views.list()->setCurrentIndex(list.index(row, 0));
    m_viewer->form->editCommands().setAsker([](QString& value) {
      value = QStringLiteral("INV-0043");
      return true;
    });
    m_viewer->form->editCommands().EditSelectedElement();
    m_viewer->recorder.script(ui::Answer::Yes);  // save
    m_viewer->recorder.script(ui::Answer::No);   // no check again
    toolbarAction("Save")->trigger();
    QVERIFY(ostrel::testing::readAll(m_container).find("INV-0043") != std::string::npos);
    m_viewer->recorder.clear();

    const std::string target = m_viewer->folder("copies");
    m_dialog.answer = target;
    generateCopies();
    QTRY_COMPARE(m_viewer->recorder.texts(), std::vector<std::string>{"Успешно завершено."});
    QCOMPARE(filesHolding(target, "INV-0043").size(), std::size_t(1));
    QVERIFY(filesHolding(target, "INV-0042").empty());
    QCOMPARE(filesHolding(target, "xsi:schemaLocation").size(),
             ostrel::testing::entries(target).size());
  }

  // A screen reader's press on a tool button that opens a question (the toolbar's "Delete"),
  // or a modal window (the folder chooser of "Изменить каталог"), is answered first; the
  // command runs right after. The buttons keep the names a reader speaks.
  void accessiblePressAnsweredBeforeTheQuestion_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("name");
    QTest::newRow("toolbar Delete") << "Delete"
                                    << "Удалить элемент";
    QTest::newRow("cmdFind") << "cmdFind"
                             << "Изменить каталог";
  }
  void accessiblePressAnsweredBeforeTheQuestion() {
    QFETCH(QString, button);
    QFETCH(QString, name);
    QVERIFY(openContainer());
    QToolButton* target = button == QLatin1String("cmdFind")
                              ? m_viewer->child<QToolButton>("cmdFind")
                              : toolbarButton(qPrintable(button));
    QVERIFY(target);
    auto* tree = m_viewer->child<QTreeView>("tvXML");
    tree->setFocus();
    QTRY_VERIFY(tree->hasFocus());
    m_viewer->recorder.clear();
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(target);
    QCOMPARE(face->text(QAccessible::Name), name);
    QCOMPARE(face->role(), QAccessible::Button);
    QVERIFY(
        face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));

    face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    QVERIFY(m_viewer->recorder.messages().empty());
    QVERIFY(m_dialog.titles.empty());

    if (button == QLatin1String("cmdFind")) {
      QTRY_COMPARE(m_dialog.titles, std::vector<std::string>{"Выбор папки"});
    } else {
      QTRY_COMPARE(m_viewer->recorder.messages().size(), std::size_t(1));
      QVERIFY(m_viewer->recorder.texts().front().starts_with("Удалить элемент <"));
    }
  }
};

}  // namespace ostrel::viewer::test

QTEST_MAIN(ostrel::viewer::test::DesktopTest)
#include "desktop_test.moc"
