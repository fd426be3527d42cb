// The tree, the list and the check strip kept in step, driven as a user would.

#include "viewer/qt/tree_list_views.h"

#include "platform/ui/prompter.h"
#include "tests/viewer/document_tree.h"
#include "viewer/qt/item_roles.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace ostrel::viewer {

using testing::DocumentTree;
using testing::failed;
using testing::group;
using testing::value;

namespace {

constexpr const char* kLongCaption = "Сведения о товарах, перемещаемых через таможенную границу";

// A window with the three widgets over a document with marked elements:
//   1 Doc: 2 G1 (3 V1, 4 V2 error, 5 V3, 6 V4 error), 7 G2 error (8 V5 error), 9 V6
struct Fixture {
  Fixture() : tree(engine) {
    clsTreeNode* doc = tree.add(nullptr, group("Doc", "Документ"));
    clsTreeNode* g1 = tree.add(doc, group("G1", kLongCaption));
    tree.add(g1, value("V1", "Код", "1"));
    tree.add(g1, failed(value("V2", "Вес", "x"), "Ошибка V2"));
    tree.add(g1, value("V3", "", "3"));
    tree.add(g1, failed(value("V4", "", "y"), "Ошибка V4"));
    clsTreeNode* g2 = tree.add(doc, failed(group("G2", "Итоги"), "Ошибка G2"));
    tree.add(g2, failed(value("V5", "", "z"), "Ошибка V5"));
    tree.add(doc, value("V6", "", "6"));
    window = std::make_unique<QWidget>();
    views = std::make_unique<TreeListViews>(engine, window.get());
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(views->checkStrip());
    layout->addWidget(views->tree());
    layout->addWidget(views->list());
    window->resize(700, 600);
    window->show();
  }

  QTreeView& tv() { return *views->tree(); }
  QTreeView& lv() { return *views->list(); }
  int32_t selectedNode() { return views->treeModel().numberOf(tv().currentIndex()); }
  QString selectedRowName() {
    const QModelIndex at = lv().currentIndex();
    if (!at.isValid() || !lv().selectionModel()->isRowSelected(at.row())) return "-";
    return views->listModel().index(at.row(), 2).data().toString();
  }
  QString message() { return views->checkStrip()->nodeCheckResult()->text(); }
  void click(QTreeView& view, const QModelIndex& index) {
    view.scrollTo(index);
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
  }

  clsXMLViewer engine;
  DocumentTree tree;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<TreeListViews> views;
};

}  // namespace

class TreeListViewsTest : public QObject {
  Q_OBJECT

private slots:
  void init() { ui::setProcessPrompter(&m_prompter); }
  void cleanup() {
    ui::setProcessPrompter(nullptr);
    m_prompter.clear();
  }

  // The controls carry their names and accessible names.
  void controlsAreNamed() {
    Fixture f;
    QCOMPARE(f.tv().objectName(), QStringLiteral("tvXML"));
    QCOMPARE(f.lv().objectName(), QStringLiteral("lvXML"));
    CheckStrip& strip = *f.views->checkStrip();
    QCOMPARE(strip.objectName(), QStringLiteral("pctCheckResults"));
    QCOMPARE(strip.summaryLink()->objectName(), QStringLiteral("lblCheckResults"));
    QCOMPARE(strip.nodeCheckResult()->objectName(), QStringLiteral("lblNodeCheckResult"));
    QCOMPARE(strip.previousButton()->objectName(), QStringLiteral("cmdPrevError"));
    QCOMPARE(strip.previousButton()->text(), QStringLiteral("<<"));
    QCOMPARE(strip.previousButton()->toolTip(), QStringLiteral("Предыдущая ошибка"));
    QCOMPARE(strip.nextButton()->accessibleName(), QStringLiteral("Следующая ошибка"));
    QVERIFY(!strip.previousButton()->isEnabled());
    QVERIFY(!strip.nextButton()->isEnabled());
    QVERIFY(!f.tv().accessibleName().isEmpty());
    QVERIFY(!f.lv().accessibleName().isEmpty());
  }

  // Filling selects tree node 1 and lists its children with row 1 selected.
  void fillTreeListsFirstNode() {
    Fixture f;
    QAbstractItemModelTester tester(&f.views->treeModel(),
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    f.views->FillTree();
    QCOMPARE(f.selectedNode(), 1);
    QCOMPARE(f.views->listModel().tag(), QStringLiteral("1"));
    QCOMPARE(f.views->listModel().rowCount(), 3);
    QCOMPARE(f.selectedRowName(), QStringLiteral("G1"));
    QCOMPARE(f.message(), QString());

    // Filled again over another document tree, the list shows the new node 1.
    DocumentTree other(f.engine);
    other.add(nullptr, value("Other", "", "7"));
    f.views->FillTree();
    QCOMPARE(f.views->listModel().rowCount(), 1);
    QCOMPARE(f.views->listModel().index(0, 2).data().toString(), QStringLiteral("Other"));

    f.views->clear();
    QCOMPARE(f.views->treeModel().rowCount(), 0);
    QCOMPARE(f.views->listModel().rowCount(), 0);
    QCOMPARE(f.views->listModel().tag(), QString());
    QCOMPARE(f.views->checkStrip()->summaryText(), QString());
  }

  // Clicking the same node twice does not refill the list; another node and back refills it;
  // a value node lists itself with its value.
  void clicksRefillOnlyForAnotherNode() {
    Fixture f;
    f.views->FillTree();
    f.tv().expandAll();
    QSignalSpy refills(&f.views->listModel(), &QAbstractItemModel::modelReset);
    QSignalSpy shown(f.views.get(), &TreeListViews::nodeShown);
    const QModelIndex g1 = f.views->TreeNodeByIndex(2);
    f.click(f.tv(), g1);
    QCOMPARE(refills.count(), 1);
    QCOMPARE(f.views->listModel().tag(), QStringLiteral("2"));
    f.click(f.tv(), g1);
    QCOMPARE(refills.count(), 1);
    f.click(f.tv(), f.views->TreeNodeByIndex(1));
    f.click(f.tv(), g1);
    QCOMPARE(refills.count(), 3);
    QCOMPARE(shown.count(), 4);
    QCOMPARE(shown.last().at(0).toInt(), 2);

    f.click(f.tv(), f.views->TreeNodeByIndex(4));
    QCOMPARE(f.views->listModel().rowCount(), 1);
    QCOMPARE(f.views->listModel().index(0, 1).data().toString(), QStringLiteral("x"));
    QCOMPARE(f.views->listModel().index(0, 0).data(ImageKeyRole).toString(),
             QStringLiteral("EDIT_ERR"));
    QCOMPARE(f.message(), QStringLiteral("Ошибка V2"));
  }

  // Moving through the tree with the keys lists each node reached.
  void keysInTheTreeListTheNodeReached() {
    Fixture f;
    f.views->FillTree();
    f.tv().setFocus();
    QTest::keyClick(&f.tv(), Qt::Key_Right);  // opens node 1
    QTest::keyClick(&f.tv(), Qt::Key_Down);
    QCOMPARE(f.selectedNode(), 2);
    QCOMPARE(f.views->listModel().tag(), QStringLiteral("2"));
    QCOMPARE(f.selectedRowName(), QStringLiteral("V1"));
    QTest::keyClick(&f.tv(), Qt::Key_Down);
    QCOMPARE(f.selectedNode(), 7);
    QCOMPARE(f.message(), QStringLiteral("Ошибка V5"));
  }

  // A row's check message shows in the strip, as text and tooltip, when the row is chosen.
  void rowChoiceShowsItsMessage() {
    Fixture f;
    f.views->FillTree();
    f.tv().expandAll();
    f.click(f.tv(), f.views->TreeNodeByIndex(2));
    f.click(f.lv(), f.views->listModel().index(1, 0));
    QCOMPARE(f.message(), QStringLiteral("Ошибка V2"));
    QCOMPARE(f.views->checkStrip()->nodeCheckResult()->toolTip(), QStringLiteral("Ошибка V2"));
    QTest::keyClick(&f.lv(), Qt::Key_Down);
    QCOMPARE(f.message(), QString());
  }

  // Expanding a node that is not selected keeps the list on the selected node; collapsing
  // likewise; while all levels open, nothing is refilled.
  void expandAndCollapseKeepTheSelectedNodeListed() {
    Fixture f;
    f.views->FillTree();
    QSignalSpy refills(&f.views->listModel(), &QAbstractItemModel::modelReset);
    f.tv().expand(f.views->TreeNodeByIndex(1));
    f.tv().expand(f.views->TreeNodeByIndex(7));
    QCOMPARE(f.views->listModel().tag(), QStringLiteral("1"));
    f.tv().collapse(f.views->TreeNodeByIndex(7));
    QCOMPARE(f.views->listModel().tag(), QStringLiteral("1"));
    QCOMPARE(f.selectedNode(), 1);
    QCOMPARE(refills.count(), 0);
    f.views->setExpandingAll(true);
    f.tv().expandAll();
    f.tv().collapse(f.views->TreeNodeByIndex(2));
    f.views->setExpandingAll(false);
    QCOMPARE(refills.count(), 0);
  }

  // Collapsing the group of the selected node with the tree in focus selects the group, and the
  // list stays on the node it showed.
  void collapsingTheSelectedNodesGroupSelectsIt() {
    Fixture f;
    f.views->FillTree();
    f.tv().expandAll();
    f.click(f.tv(), f.views->TreeNodeByIndex(3));
    QCOMPARE(f.views->listModel().tag(), QStringLiteral("3"));
    f.window->activateWindow();
    f.tv().setFocus();
    QTRY_VERIFY(f.tv().hasFocus());
    f.tv().collapse(f.views->TreeNodeByIndex(2));
    QCOMPARE(f.selectedNode(), 2);
    QCOMPARE(f.views->listModel().tag(), QStringLiteral("3"));
  }

  // A tree text that the view cuts off shows whole as a tooltip; one that fits shows none.
  void truncatedTreeTextsHaveTooltips() {
    Fixture f;
    f.views->FillTree();
    f.tv().expandAll();
    f.tv().setFixedWidth(200);
    QTRY_VERIFY(f.tv().viewport()->width() <= 200);
    auto tipAt = [&f](int32_t n) {
      const QModelIndex at = f.views->TreeNodeByIndex(n);
      const QPoint point = f.tv().visualRect(at).center();
      QHelpEvent help(QEvent::ToolTip, point, f.tv().viewport()->mapToGlobal(point));
      QApplication::sendEvent(f.tv().viewport(), &help);
    };
    tipAt(2);
    QTRY_COMPARE(QToolTip::text(), QString::fromUtf8(kLongCaption));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    tipAt(5);  // "V3"
    QVERIFY(!QToolTip::isVisible());
  }

  // The pointer over a cell shows the cell's full text; below the last row there is no tooltip.
  void listCellTooltips() {
    Fixture f;
    f.tree.root()->Children.item(1)->Children.item(1)->Children.item(1)->addParam(
        "MaxOccurs", Value(std::string("unbounded")));  // V1
    f.views->FillTree();
    f.tv().expandAll();
    f.click(f.tv(), f.views->TreeNodeByIndex(2));
    f.lv().setColumnWidth(3, 40);
    auto tipAt = [&f](const QPoint& point) {
      QHelpEvent help(QEvent::ToolTip, point, f.lv().viewport()->mapToGlobal(point));
      QApplication::sendEvent(f.lv().viewport(), &help);
    };
    const QModelIndex restrictions = f.views->listModel().index(0, 3);
    tipAt(f.lv().visualRect(restrictions).center());
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("Число вхождений не ограничено"));
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    const QRect lastRow = f.lv().visualRect(f.views->listModel().index(3, 0));
    tipAt(QPoint(lastRow.center().x(), lastRow.bottom() + 20));
    QVERIFY(!QToolTip::isVisible());
  }

  // An expanded node is drawn with its expanded picture, a collapsed one with its picture.
  void expandedNodesShowTheirExpandedPicture() {
    Fixture f;
    QStringList drawn;
    f.views->treeModel().setPictureSource([&drawn](const QString& key) {
      drawn << key;
      return QIcon();
    });
    f.views->FillTree();
    f.tv().expand(f.views->TreeNodeByIndex(1));
    drawn.clear();
    f.tv().viewport()->grab();
    QVERIFY(drawn.contains(QStringLiteral("OPENED_FOLDER")));
    QVERIFY(drawn.contains(QStringLiteral("CLOSED_FOLDER_ERR")));  // G2, collapsed
    QVERIFY(!drawn.contains(QStringLiteral("OPENED_FOLDER_ERR")));
  }

  // The summary: no errors in blue with the buttons off; documents not all checked in red with
  // the buttons on; busy turns them off and back to what the summary gave.
  void summaryAndButtonStates() {
    Fixture f;
    CheckStrip& strip = *f.views->checkStrip();
    f.views->ShowCheckSummary();
    QCOMPARE(strip.summaryText(), QStringLiteral("Ошибок не обнаружено."));
    QVERIFY(strip.summaryLink()->styleSheet().contains(QStringLiteral("color: #0000ff")));
    QVERIFY(!strip.nextButton()->isEnabled());
    f.views->holdForDisplay(true);
    f.views->holdForDisplay(false);
    QVERIFY(!strip.nextButton()->isEnabled());

    f.engine.noteDocumentNotRead();
    f.views->ShowCheckSummary();
    QCOMPARE(strip.summaryText(), QStringLiteral("Не все документы были проверены."));
    QVERIFY(strip.summaryLink()->styleSheet().contains(QStringLiteral("color: #ff0000")));
    QVERIFY(strip.nextButton()->isEnabled());
    QVERIFY(strip.previousButton()->isEnabled());
    f.views->holdForDisplay(true);
    QVERIFY(!strip.nextButton()->isEnabled());
    QVERIFY(!strip.summaryLink()->isEnabled());
    QVERIFY(!f.tv().isEnabled());
    f.views->holdForDisplay(false);
    QVERIFY(strip.nextButton()->isEnabled());
    QVERIFY(f.tv().isEnabled());

    QSignalSpy requested(f.views.get(), &TreeListViews::checkResultsRequested);
    QTest::mouseClick(strip.summaryLink(), Qt::LeftButton);
    QCOMPARE(requested.count(), 1);

    strip.ClearCheckStrip();
    QCOMPARE(strip.summaryText(), QString());
    QVERIFY(!strip.nextButton()->isEnabled());
  }

  // ">>" and "<<" walk the marked elements: through the group of a value, along the list, to a
  // group with no row selected, and nothing past the last.
  void buttonsWalkTheErrors() {
    Fixture f;
    f.engine.noteDocumentNotRead();
    f.views->FillTree();
    f.views->ShowCheckSummary();
    QPushButton* next = f.views->checkStrip()->nextButton();
    QPushButton* previous = f.views->checkStrip()->previousButton();
    struct Step {
      QPushButton* button;
      int32_t node;
      const char* row;
      const char* message;
    };
    const Step steps[] = {{next, 2, "V2", "Ошибка V2"},     {next, 2, "V4", "Ошибка V4"},
                          {next, 7, "-", "Ошибка G2"},      {next, 7, "V5", "Ошибка V5"},
                          {next, 7, "V5", "Ошибка V5"},     {previous, 2, "V4", "Ошибка V4"},
                          {previous, 2, "V2", "Ошибка V2"}, {previous, 2, "V2", "Ошибка V2"}};
    int i = 0;
    for (const Step& s : steps) {
      QTest::mouseClick(s.button, Qt::LeftButton);
      QVERIFY2(f.selectedNode() == s.node, qPrintable(QString::number(i)));
      QCOMPARE(f.selectedRowName(), QString::fromUtf8(s.row));
      QCOMPARE(f.message(), QString::fromUtf8(s.message));
      ++i;
    }
  }

  // An element brought into view by its lIndex; an unknown one changes nothing.
  void displayElementByIndex() {
    Fixture f;
    f.views->FillTree();
    clsTreeNode* v5 = f.views->treeModel().nodeOfNumber(8);
    QVERIFY(f.views->displayElement(v5->lIndex));
    QCOMPARE(f.selectedNode(), 7);
    QCOMPARE(f.selectedRowName(), QStringLiteral("V5"));
    QVERIFY(!f.views->displayElement(9999));
    QCOMPARE(f.selectedNode(), 7);
  }

  // No selected row: the message of a node that is not found.
  void selectedRowNodeWithoutRow() {
    Fixture f;
    QCOMPARE(f.views->SelectedRowNode(-1), nullptr);
    QCOMPARE(m_prompter.texts(), std::vector<std::string>{"Ошибка! Не найден узел в ctnXMLTree"});
    QCOMPARE(m_prompter.messages().front().buttons, ui::Buttons::Ok);
  }

  // Equal column widths over the list's room, none narrower than its caption.
  void listColumnsSized() {
    Fixture f;
    f.views->FillTree();
    f.views->SizeListColumns();
    const int width = listColumnWidth(f.window->width() - f.lv().x(), 7, 4);
    QHeaderView& header = *f.lv().header();
    for (int c = 0; c < 3; ++c) {
      QVERIFY2(f.lv().columnWidth(c) == std::max(width, header.sectionSizeHint(c)),
               qPrintable(QString::number(c)));
    }
    QVERIFY(f.lv().columnWidth(1) == width || f.lv().columnWidth(1) == header.sectionSizeHint(1));
  }

private:
  ui::RecordingPrompter m_prompter;
};

}  // namespace ostrel::viewer

QTEST_MAIN(ostrel::viewer::TreeListViewsTest)
#include "tree_list_views_test.moc"
