// Saving edits through the viewer window, byte for byte: a container member's value, a
// windows-1251 file, two adjacent deleted elements, and a save refused after the file gained an
// element on disk; and what each kind of save tells it did.

#include "platform/text/unicode.h"
#include "tests/support/files.h"
#include "tests/viewer/viewer_harness.h"
#include "viewer/check_results_text.h"
#include "viewer/qt/edit_commands.h"
#include "viewer/qt/element_list_model.h"
#include "viewer/qt/tree_list_views.h"

#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QTreeView>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace ostrel::viewer::test {
namespace {

// The text with its only occurrence of from replaced by to.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  if (at == std::string::npos || text.find(from, at + 1) != std::string::npos) return "<not once>";
  return text.replace(at, from.size(), to);
}

}  // namespace

class SaveBytesTest : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<ViewerHarness> m_viewer;
  std::string m_file;

  // Writes bytes as a file of a new folder and shows it, with the examples' schemas or others.
  void show(const std::string& bytes,
            const std::string& schemes = ViewerHarness::kExamples + "schemes/") {
    m_viewer = std::make_unique<ViewerHarness>();
    m_file = m_viewer->folder("docs") + "a.xml";
    std::ofstream(m_file, std::ios::binary) << bytes;
    QVERIFY(m_viewer->open(m_file, schemes));
  }
  static std::string example(const char* name) {
    return ostrel::testing::readAll(ViewerHarness::kExamples + "documents/" + name);
  }

  // Shows the occurrence-th (1-based) tree node of an element in the list and selects the
  // list's row of a child element; false when there is none.
  bool selectRow(const std::string& parent, int occurrence, const QString& child) {
    TreeListViews& views = m_viewer->form->views();
    XMLTreeModel& tree = views.treeModel();
    for (int32_t n = 1; n <= tree.nodeCount(); ++n) {
      if (tree.nodeOfNumber(n)->sItem != parent || --occurrence > 0) continue;
      views.tree()->setCurrentIndex(tree.TreeNodeByIndex(n));
      ElementListModel& list = views.listModel();
      for (int row = 0; row < list.rowCount(); ++row) {
        if (list.index(row, 2).data().toString() != child) continue;
        views.list()->setCurrentIndex(list.index(row, 0));
        return true;
      }
      return false;
    }
    return false;
  }
  // The selected row's element gets a new value through the edit command.
  void edit(const QString& value) {
    m_viewer->form->editCommands().setAsker([value](QString& v) {
      v = value;
      return true;
    });
    m_viewer->form->editCommands().EditSelectedElement();
  }
  // The selected row's element marked for deletion.
  void markDeleted() {
    ElementListModel& list = m_viewer->form->views().listModel();
    const QModelIndex current = m_viewer->form->views().list()->currentIndex();
    m_viewer->form->editCommands().ApplyElementValue(*list.nodeAt(current.row()), QString());
  }
  // The "Save" button with these answers, and no check again.
  void save(std::vector<ui::Answer> answers = {ui::Answer::Yes}) {
    m_viewer->recorder.clear();
    answers.push_back(ui::Answer::No);
    for (ui::Answer answer : answers) m_viewer->recorder.script(answer);
    QAction* action = m_viewer->child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save");
    QVERIFY(action->isVisible());
    action->trigger();
  }
  std::string saveQuestion() const { return "Сохранить изменения в файле " + m_file + " ?"; }

private slots:
  void cleanup() { m_viewer.reset(); }

  // A value of a container's member edited: the file changes in that value only; the other
  // members and the ContainerDoc children stay as they were, byte for byte. The examples'
  // container is laid out on lines; the album's stands on one line with character references.
  void containerMemberValue_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("schemes");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("child");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::newRow("examples, second member")
        << QString::fromStdString(ViewerHarness::kExamples + "documents/ExampleContainer.xml")
        << QString::fromStdString(ViewerHarness::kExamples + "schemes/") << "InventDocument" << 2
        << "DocNumber"
        << "INV-0042"
        << "INV-0043";
    QTest::newRow("album, inventory")
        << QString::fromStdString(ViewerHarness::kAlbum + "samples/ED_Container_sample.xml")
        << QString::fromStdString(ViewerHarness::kAlbum) << "Inventory" << 1 << "NumberOfInvent"
        << "1"
        << "2";
  }
  void containerMemberValue() {
    QFETCH(QString, file);
    QFETCH(QString, schemes);
    QFETCH(QString, parent);
    QFETCH(int, occurrence);
    QFETCH(QString, child);
    QFETCH(QString, before);
    QFETCH(QString, after);
    const std::string original = ostrel::testing::readAll(file.toStdString());
    show(original, schemes.toStdString());
    QVERIFY(selectRow(parent.toStdString(), occurrence, child));
    edit(after);
    save();
    QCOMPARE(m_viewer->recorder.texts(),
             std::vector<std::string>({saveQuestion(), "Выполнить проверку файла заново ?"}));
    const auto element = [&](const QString& value) {
      return ("<" + child + ">" + value + "</" + child + ">").toStdString();
    };
    QCOMPARE(ostrel::testing::readAll(m_file), replaced(original, element(before), element(after)));
  }

  // A windows-1251 file is saved back in windows-1251 with its own declaration.
  void windows1251StaysWindows1251() {
    const std::string utf8 = replaced(example("ExampleDeclaration_valid.xml"), "encoding=\"UTF-8\"",
                                      "encoding=\"windows-1251\"");
    show(text::toWindows1251(utf8));
    QVERIFY(selectRow("Goods", 2, "Description"));
    edit(QStringLiteral("Столы дубовые"));
    save();
    QCOMPARE(m_viewer->recorder.texts(),
             std::vector<std::string>({saveQuestion(), "Выполнить проверку файла заново ?"}));
    QCOMPARE(ostrel::testing::readAll(m_file),
             text::toWindows1251(replaced(utf8, "Столы деревянные", "Столы дубовые")));
  }

  // Two adjacent elements marked for deletion both leave the file, each with the blank before
  // it; in a plain document and in a container's member.
  void twoAdjacentDeleted_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("removed");
    QTest::newRow("plain") << "ExampleDeclaration_valid.xml"
                           << "Goods" << 1 << "GrossWeight"
                           << "InvoicedCost"
                           << "\n    <GrossWeight>120.500</GrossWeight>"
                              "\n    <InvoicedCost>1500.00</InvoicedCost>";
    QTest::newRow("container member") << "ExampleContainer.xml"
                                      << "Goods" << 2 << "GrossWeight"
                                      << "InvoicedCost"
                                      << "\n          <GrossWeight>2500</GrossWeight>"
                                         "\n          <InvoicedCost>8000</InvoicedCost>";
  }
  void twoAdjacentDeleted() {
    QFETCH(QString, file);
    QFETCH(QString, parent);
    QFETCH(int, occurrence);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(QString, removed);
    const std::string original = example(file.toUtf8().constData());
    show(original);
    for (const QString& child : {first, second}) {
      QVERIFY(selectRow(parent.toStdString(), occurrence, child));
      markDeleted();
    }
    save();
    QCOMPARE(ostrel::testing::readAll(m_file), replaced(original, removed.toStdString(), ""));
  }

  // Two saves of the same display, one edit each: the second finds the file as the first left
  // it, asks only whether to save, and the file holds both values.
  void twoSavesInARow_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::newRow("plain") << "ExampleDeclaration_valid.xml"
                           << "Стулья деревянные"
                           << "Столы деревянные";
    QTest::newRow("container") << "ExampleContainer.xml"
                               << "Доски обрезные"
                               << "Брус строганый";
  }
  void twoSavesInARow() {
    QFETCH(QString, file);
    QFETCH(QString, first);
    QFETCH(QString, second);
    const std::string original = example(file.toUtf8().constData());
    show(original);
    QVERIFY(selectRow("Goods", 1, "Description"));
    edit(QStringLiteral("Первое"));
    save();
    QVERIFY(selectRow("Goods", 2, "Description"));
    edit(QStringLiteral("Второе"));
    save();
    QCOMPARE(m_viewer->recorder.texts(),
             std::vector<std::string>({saveQuestion(), "Выполнить проверку файла заново ?"}));
    const std::string once = replaced(original, first.toStdString(), "Первое");
    QCOMPARE(ostrel::testing::readAll(m_file), replaced(once, second.toStdString(), "Второе"));
  }

  // What a save did, as SaveChangesToFile tells it: nothing to save without an edit; declined
  // by the user (the save, or the writing over a file changed on disk); written; failed when
  // the file changed on disk no longer matches the document.
  void saveOutcome_data() {
    QTest::addColumn<bool>("edited");
    QTest::addColumn<bool>("changedOnDisk");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("outcome");
    using Outcome = XMLViewForm::SaveOutcome;
    const int yes = static_cast<int>(ui::Answer::Yes);
    const int no = static_cast<int>(ui::Answer::No);
    QTest::newRow("no edits") << false << false << QList<int>{}
                              << static_cast<int>(Outcome::NothingToSave);
    QTest::newRow("save declined")
        << true << false << QList<int>{no} << static_cast<int>(Outcome::Declined);
    QTest::newRow("written") << true << false << QList<int>{yes}
                             << static_cast<int>(Outcome::Written);
    QTest::newRow("overwrite declined")
        << true << true << QList<int>{yes, no} << static_cast<int>(Outcome::Declined);
    QTest::newRow("overwrite refused")
        << true << true << QList<int>{yes, yes} << static_cast<int>(Outcome::Failed);
  }
  void saveOutcome() {
    QFETCH(bool, edited);
    QFETCH(bool, changedOnDisk);
    QFETCH(QList<int>, answers);
    QFETCH(int, outcome);
    const std::string original = example("ExampleDeclaration_valid.xml");
    show(original);
    if (edited) {
      QVERIFY(selectRow("Goods", 1, "CurrencyCode"));
      edit(QStringLiteral("EUR"));
    }
    if (changedOnDisk)
      std::ofstream(m_file, std::ios::binary | std::ios::trunc)
          << replaced(original, "  <Note>", "  <Note>Вставлено на диске</Note>\n  <Note>");
    m_viewer->recorder.clear();
    for (int answer : answers) m_viewer->recorder.script(static_cast<ui::Answer>(answer));
    QCOMPARE(static_cast<int>(m_viewer->form->SaveChangesToFile()), outcome);
    const bool written = outcome == static_cast<int>(XMLViewForm::SaveOutcome::Written);
    QCOMPARE(ostrel::testing::readAll(m_file) != original, written || changedOnDisk);
  }

  // An element inserted into the file on disk after it was shown: the save asks first. No keeps
  // the file as it now is, with no error message; Yes puts the edit into the file as it now is,
  // whose structure no longer matches the document, so that the save is refused with its
  // messages and the file stays as it is on disk. The edit is dropped either way.
  void refusedAfterAnElementWasInserted_data() {
    QTest::addColumn<bool>("overwrite");
    QTest::newRow("declined") << false;
    QTest::newRow("accepted, refused") << true;
  }
  void refusedAfterAnElementWasInserted() {
    QFETCH(bool, overwrite);
    const std::string original = example("ExampleDeclaration_valid.xml");
    show(original);
    QVERIFY(selectRow("Goods", 1, "CurrencyCode"));
    edit(QStringLiteral("EUR"));
    const std::string changed =
        replaced(original, "  <Note>", "  <Note>Вставлено на диске</Note>\n  <Note>");
    std::ofstream(m_file, std::ios::binary | std::ios::trunc) << changed;
    save({ui::Answer::Yes, overwrite ? ui::Answer::Yes : ui::Answer::No});
    const std::vector<std::string> texts = m_viewer->recorder.texts();
    std::vector<std::string> expected = {
        saveQuestion(),
        "Файл " + m_file + " был изменён после открытия. Записать изменения поверх него ?"};
    if (overwrite) {
      // The engine names its work copy of the file, not the file.
      const std::string refusal =
          "Ошибка сохранения: ветка ExampleDeclaration не соответствует файлу ";
      QVERIFY(texts.size() > 2);
      QCOMPARE(texts[2].substr(0, refusal.size()), refusal);
      QCOMPARE(texts[2].substr(texts[2].size() - 6), std::string("/a.xml"));
      expected.push_back(texts[2]);
      expected.push_back("При сохранении данных в файл " + m_file + " произошла ошибка.");
    }
    expected.push_back("Выполнить проверку файла заново ?");
    QCOMPARE(texts, expected);
    QCOMPARE(ostrel::testing::readAll(m_file), changed);
    QVERIFY(!m_viewer->child<QToolBar>("tbTreeMode")->findChild<QAction*>("Save")->isVisible());
  }
};

}  // namespace ostrel::viewer::test

QTEST_MAIN(ostrel::viewer::test::SaveBytesTest)
#include "save_bytes_test.moc"
