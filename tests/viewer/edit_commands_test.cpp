// The editing commands over the tree and the list: values asked for, checked and applied, and
// deletion marks with the rule for required elements.

#include "viewer/qt/edit_commands.h"

#include "engine/param_keys.h"
#include "platform/ui/prompter.h"
#include "tests/viewer/document_tree.h"
#include "viewer/qt/item_roles.h"
#include "viewer/qt/tree_list_views.h"

#include <QColor>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

namespace ostrel::viewer {

using testing::DocumentTree;
using testing::group;
using testing::value;

namespace {

// 1 Doc: 2 Goods (3 Code required, 4 Item required, 5 Item required, 6 Note), 7 Total
struct Fixture {
  // The order of the add calls matters: nodes are numbered as they are added, and the tests look
  // them up by those numbers, such as 2 for Goods, 6 for Note and 7 for Total.
  Fixture() : tree(engine) {
    clsTreeNode* doc = tree.add(nullptr, group("Doc", "Документ"));
    clsTreeNode* goods = tree.add(doc, group("Goods", "Товары"));
    code = tree.add(goods, value("Code", "Код", "1"));
    code->addParam(keys::Required, Value(true));
    // Two neighbours with the same name, both required, so that the deletion rule can be tried
    // with one occurrence to spare and then with none.
    item1 = tree.add(goods, value("Item", "Товар", "a"));
    item1->addParam(keys::Required, Value(true));
    item2 = tree.add(goods, value("Item", "Товар", "b"));
    item2->addParam(keys::Required, Value(true));
    // Note is the one child of Goods that is not required, so it may be emptied or deleted. Its
    // caption of 80 letters without a space is there for the shortening in the deletion question.
    note = tree.add(goods, value("Note", std::string(80, 'x'), "n"));
    tree.add(doc, value("Total", "Итого", "9"));
    window = std::make_unique<QWidget>();
    views = std::make_unique<TreeListViews>(engine, window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(views->tree());
    layout->addWidget(views->list());
    window->resize(600, 500);
    window->show();
    // The tree is filled only after the nodes above exist, so the views start with all seven of
    // them.
    views->FillTree();
    commands = std::make_unique<EditCommands>(engine, *views);
    // Stands in for the value dialog. The proposed value is recorded before it is overwritten,
    // then the next answer is taken from the front. With no answers left it returns false, as a
    // cancelled dialog would, so a test that asks once too often ends instead of waiting.
    commands->setAsker([this](QString& v) {
      proposed.push_back(v);
      if (answers.empty()) return false;
      v = answers.front();
      answers.erase(answers.begin());
      return true;
    });
  }

  // Shows the goods in the list and selects row (0-based); the focus in the list.
  void selectGoodsRow(int row) {
    // The tree goes first: making Goods current lists its children, and only then does a row index
    // mean one of them. Rows 0 to 3 are Code, the first Item, the second Item and Note.
    views->tree()->setCurrentIndex(views->TreeNodeByIndex(2));
    views->list()->setCurrentIndex(views->listModel().index(row, 0));
    views->list()->setFocus();
  }
  // Column 1 holds the value and column 2 the element's name, as the tests below read them.
  QString cell(int row, int column) {
    return views->listModel().index(row, column).data().toString();
  }
  QString image(int row) { return views->listModel().imageKey(row); }

  // The engine is declared before everything that refers to it, so it is built first and destroyed
  // last. In the same way commands goes before views, and views before window.
  clsXMLViewer engine;
  DocumentTree tree;
  clsTreeNode* code = nullptr;
  clsTreeNode* item1 = nullptr;
  clsTreeNode* item2 = nullptr;
  clsTreeNode* note = nullptr;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<TreeListViews> views;
  std::unique_ptr<EditCommands> commands;
  std::vector<QString> answers;   // the dialog's answers in turn; none left: cancelled
  std::vector<QString> proposed;  // the values the dialog was opened with
};

// Gives "-" when the parameter is absent or is not a string, so a missing value can be told from
// an empty one.
std::string textValue(const clsTreeNode& node) {
  const Value* v = node.param(keys::TextValue);
  const auto* s = v ? std::get_if<std::string>(v) : nullptr;
  return s ? *s : std::string("-");
}

}  // namespace

// Apart from the caption test, each test builds its own Fixture, so edits and marks do not carry
// over. Results are checked at several levels: the node's parameters, what the models show, and
// the messages caught by the prompter.
class EditCommandsTest : public QObject {
  Q_OBJECT

private slots:
  void init() { ui::setProcessPrompter(&m_prompter); }
  // The prompter outlives the single test, so its messages are cleared here; otherwise the exact
  // comparisons of texts() would see those of an earlier test.
  void cleanup() {
    ui::setProcessPrompter(nullptr);
    m_prompter.clear();
  }

  // The rows fix the rule: the caption ends at its first line break, and if more than 50
  // characters remain, it is cut after the last space within them. 45 letters, a space and 10 more
  // letters make 56 characters and give 46, the space included. Without a space nothing is left.
  void cutCaption_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("cut");
    const QString fifty(50, QLatin1Char('a'));
    QTest::newRow("short") << "Код товара"
                           << "Код товара";
    QTest::newRow("exactly 50") << fifty << fifty;
    QTest::newRow("carriage return") << "Код\r\nтовара"
                                     << "Код";
    QTest::newRow("line feed") << "Код\nтовара"
                               << "Код";
    QTest::newRow("no space in 50") << QString(80, QLatin1Char('x')) << "";
    QTest::newRow("last space kept")
        << QString(45, QLatin1Char('a')) + " bbbbbbbbbb" << QString(45, QLatin1Char('a')) + " ";
    // The first 50 characters stand whole when a space or a break follows directly, since no word
    // is split there.
    QTest::newRow("space after 50") << fifty + " tail" << fifty;
    QTest::newRow("break after 50") << fifty + "\r" << fifty;
    // The break at offset 61 comes too late to help: 61 characters are still over 50, so the cut
    // falls after the space, leaving 31.
    QTest::newRow("break past 50")
        << QString(30, QLatin1Char('a')) + " " + QString(30, QLatin1Char('b')) + "\rz"
        << QString(30, QLatin1Char('a')) + " ";
  }
  void cutCaption() {
    QFETCH(QString, caption);
    QFETCH(QString, cut);
    // The qualifier is needed because this slot has the same name and would hide the free
    // function.
    QCOMPARE(viewer::cutCaption(caption), cut);
  }

  void editedValueIsApplied() {
    Fixture f;
    QSignalSpy edited(f.commands.get(), &EditCommands::edited);
    f.selectGoodsRow(0);
    f.answers = {"42"};
    QTest::keyClick(f.views->list(), Qt::Key_Return);
    QCOMPARE(f.proposed, std::vector<QString>{"1"});
    QCOMPARE(textValue(*f.code), std::string("42"));
    QCOMPARE(f.cell(0, 1), QString("42"));
    QCOMPARE(f.image(0), QString("EDIT"));
    // One accepted value gives one signal, although the node, the cell and the row's image all
    // change.
    QCOMPARE(edited.count(), 1);
    QVERIFY(m_prompter.messages().empty());
  }

  void sameValueChangesNothing() {
    Fixture f;
    QSignalSpy edited(f.commands.get(), &EditCommands::edited);
    f.selectGoodsRow(0);
    f.answers = {"1"};
    f.commands->EditSelectedElement();
    QCOMPARE(edited.count(), 0);
    // The parameter must be absent altogether, not merely false: confirming the old value writes
    // nothing to the node.
    QVERIFY(f.code->param(keys::Deleted) == nullptr);
    QVERIFY(m_prompter.messages().empty());
  }

  // The refused value comes back in the dialog; the next one is taken.
  void refusedValueIsProposedAgain() {
    Fixture f;
    f.selectGoodsRow(0);
    // Code is required, so the empty answer is refused and the dialog opens a second time, now
    // with the empty text instead of the original "1".
    f.answers = {"", "7"};
    f.commands->EditSelectedElement();
    QCOMPARE(f.proposed, (std::vector<QString>{"1", ""}));
    // The refused value is printed between the tab and the line break; here it is empty, so
    // nothing stands there.
    QCOMPARE(m_prompter.texts(),
             std::vector<std::string>{"Введенное значение \r\n\t\r\nне подходит для элемента "
                                      "<Код>.\r\n\r\nПустое значение не допускается"});
    QCOMPARE(textValue(*f.code), std::string("7"));
  }

  // The counterpart of the refusal above: for an element that is not required, an empty value is
  // accepted and becomes a deletion mark.
  void emptyValueMarksForDeletion() {
    Fixture f;
    f.selectGoodsRow(3);
    f.answers = {""};
    f.commands->EditSelectedElement();
    QCOMPARE(f.image(3), QString("EDIT_DELETED"));
    QCOMPARE(f.views->listModel().index(3, 0).data(Qt::ForegroundRole).value<QColor>(),
             QColor(128, 128, 255));
    QVERIFY(f.engine.ParameterIsDeleted(*f.note));
    // Node 6 is the same Note seen through the tree, so the mark has to reach both views.
    QVERIFY(f.views->TreeNodeByIndex(6).data(DeletedRole).toBool());
    // A value again takes the mark away.
    f.answers = {"m"};
    f.commands->EditSelectedElement();
    QVERIFY(!f.engine.ParameterIsDeleted(*f.note));
    QCOMPARE(f.image(3), QString("EDIT"));
  }

  void editTargetOfTheToolbar() {
    Fixture f;
    f.views->tree()->setCurrentIndex(f.views->TreeNodeByIndex(1));
    // With Doc current in the tree, row 0 of the list is Goods, a group without a value of its
    // own.
    f.views->list()->setCurrentIndex(f.views->listModel().index(0, 0));
    QVERIFY(!f.commands->EditTargetSelected(true));
    QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Не отмечен элемент"});
    QCOMPARE(m_prompter.messages().front().icon, ui::Icon::Information);
    f.selectGoodsRow(1);
    QVERIFY(f.commands->EditTargetSelected(true));
  }

  // Of two adjacent occurrences of a required element one may go, the other stays.
  void requiredElementRule() {
    Fixture f;
    f.selectGoodsRow(1);
    m_prompter.script(ui::Answer::Yes);
    QTest::keyClick(f.views->list(), Qt::Key_Delete);
    QVERIFY(f.engine.ParameterIsDeleted(*f.item1));
    QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Удалить элемент <Товар> ?"});
    QCOMPARE(m_prompter.messages().front().buttons, ui::Buttons::YesNo);
    QCOMPARE(m_prompter.messages().front().icon, ui::Icon::Question);

    m_prompter.clear();
    m_prompter.script(ui::Answer::Yes);
    f.selectGoodsRow(1);
    f.commands->DeleteSelectedElement();
    // The question comes before the check for an existing mark, so the user is asked even when the
    // answer can change nothing.
    QCOMPARE(m_prompter.texts(), (std::vector<std::string>{"Удалить элемент <Товар> ?",
                                                           "Элемент уже отмечен для удаления."}));

    m_prompter.clear();
    m_prompter.script(ui::Answer::Yes);
    // This depends on the first step: item1 is already marked, so item2 is the last occurrence
    // left and is refused despite the Yes.
    f.selectGoodsRow(2);
    f.commands->DeleteSelectedElement();
    QCOMPARE(m_prompter.texts(),
             (std::vector<std::string>{"Удалить элемент <Товар> ?",
                                       "Элемент является обязательным - удаление запрещено"}));
    QVERIFY(!f.engine.ParameterIsDeleted(*f.item2));

    m_prompter.clear();
    m_prompter.script(ui::Answer::Yes);
    // Code has no second occurrence at all, so it is refused at once.
    f.selectGoodsRow(0);
    f.commands->DeleteSelectedElement();
    QCOMPARE(m_prompter.texts(),
             (std::vector<std::string>{"Удалить элемент <Код> ?",
                                       "Элемент является обязательным - удаление запрещено"}));
  }

  void deletionQuestion() {
    Fixture f;
    f.selectGoodsRow(3);
    m_prompter.script(ui::Answer::No);
    f.commands->DeleteSelectedElement();
    // The caption of 80 letters is cut to nothing and " ..." is added, which leaves only the dots
    // in the brackets.
    QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Удалить элемент < ...> ?"});
    QVERIFY(!f.engine.ParameterIsDeleted(*f.note));
  }

  // Enter in the tree edits a node without children; Delete there marks a group.
  void treeKeys() {
    Fixture f;
    f.views->tree()->expand(f.views->TreeNodeByIndex(1));
    f.views->tree()->setCurrentIndex(f.views->TreeNodeByIndex(7));
    f.views->tree()->setFocus();
    // Focus may arrive only after events are processed, so the test waits for it before sending
    // the key.
    QTRY_VERIFY(f.views->tree()->hasFocus());
    f.answers = {"10"};
    QTest::keyClick(f.views->tree(), Qt::Key_Return);
    QCOMPARE(f.proposed, std::vector<QString>{"9"});
    // Total has no children, so the list shows the node itself in row 0.
    QCOMPARE(f.cell(0, 1), QString("10"));

    f.views->tree()->setCurrentIndex(f.views->TreeNodeByIndex(2));
    f.views->tree()->setFocus();
    m_prompter.script(ui::Answer::Yes);
    QTest::keyClick(f.views->tree(), Qt::Key_Delete);
    QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Удалить элемент <Товары> ?"});
    // Goods is not required itself, and its required children do not prevent the mark.
    QVERIFY(f.views->TreeNodeByIndex(2).data(DeletedRole).toBool());
  }

  void levelsUpAndInto() {
    Fixture f;
    f.views->tree()->setCurrentIndex(f.views->TreeNodeByIndex(1));
    f.views->list()->setCurrentIndex(f.views->listModel().index(0, 0));
    f.views->list()->setFocus();
    QTest::keyClick(f.views->list(), Qt::Key_Right);
    // Right on a group's row makes that group current in the tree, and the list then starts at its
    // first child.
    QCOMPARE(f.views->treeModel().numberOf(f.views->tree()->currentIndex()), 2);
    QCOMPARE(f.cell(0, 2), QString("Code"));
    QCOMPARE(f.views->list()->currentIndex().row(), 0);
    QTest::keyClick(f.views->list(), Qt::Key_Backspace);
    QCOMPARE(f.views->treeModel().numberOf(f.views->tree()->currentIndex()), 1);
    QCOMPARE(f.cell(0, 2), QString("Goods"));
    // A top-level node has no level above it.
    f.commands->GoToLevel(true);
    // Doc is node 1, directly under the container root, so the current node stays where it was.
    QCOMPARE(f.views->treeModel().numberOf(f.views->tree()->currentIndex()), 1);
  }

  void openAndCloseAllLevels() {
    Fixture f;
    f.commands->setAllLevelsOpen(true);
    QVERIFY(f.views->tree()->isExpanded(f.views->TreeNodeByIndex(2)));
    // The current node is placed two levels below Doc, so that closing hides it; the selection
    // then has to move to the visible top node, and the list has to follow.
    f.views->tree()->setCurrentIndex(f.views->TreeNodeByIndex(4));
    f.commands->setAllLevelsOpen(false);
    QVERIFY(!f.views->tree()->isExpanded(f.views->TreeNodeByIndex(1)));
    QCOMPARE(f.views->treeModel().numberOf(f.views->tree()->currentIndex()), 1);
    QCOMPARE(f.cell(0, 2), QString("Goods"));
  }

private:
  ui::RecordingPrompter m_prompter;
};

}  // namespace ostrel::viewer

QTEST_MAIN(ostrel::viewer::EditCommandsTest)
#include "edit_commands_test.moc"
