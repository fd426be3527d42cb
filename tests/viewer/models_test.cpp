// The tree and list models over a document tree built by hand.

#include "viewer/qt/element_list_model.h"
#include "viewer/qt/item_roles.h"
#include "viewer/qt/tree_item_delegate.h"
#include "viewer/qt/tree_model.h"

#include "tests/viewer/document_tree.h"

#include <QAbstractItemModelTester>
#include <QColor>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTest>

namespace ostrel::viewer {

using testing::DocumentTree;
using testing::failed;
using testing::group;
using testing::value;

class ModelsTest : public QObject {
  Q_OBJECT

private slots:
  // The nine picture keys in any letter case give pictures at every size on a transparent
  // ground; the error mark is red; other keys give none.
  void pictures() {
    for (const char* key :
         {"EDIT", "EDIT_ERR", "EDIT_DELETED", "CLOSED_FOLDER", "CLOSED_FOLDER_ERR",
          "CLOSED_FOLDER_DELETED", "OPENED_FOLDER", "opened_folder_err", "OPENED_FOLDER_DELETED"}) {
      const QIcon icon = itemPicture(QString::fromLatin1(key));
      QVERIFY2(!icon.isNull(), key);
      QVERIFY2(!icon.pixmap(16, 16).isNull(), key);
      QVERIFY2(!icon.pixmap(48, 48).isNull(), key);
    }
    QVERIFY(itemPicture(QStringLiteral("SAVE")).isNull());
    QVERIFY(itemPicture(QStringLiteral("EDIT_OTHER")).isNull());
    const QImage marked = itemPicture(QStringLiteral("EDIT_ERR")).pixmap(32, 32).toImage();
    const QColor badge = marked.pixelColor(20, 24);
    QVERIFY2(badge.red() > 150 && badge.green() < 80, qPrintable(badge.name()));
    QCOMPARE(marked.pixelColor(0, 0).alpha(), 0);  // outside the drawing: transparent
    QCOMPARE(marked.pixelColor(31, 0).alpha(), 0);
  }

  // Two documents: the container root has no node, numbers run on across documents, keys,
  // tags and pictures as data; a document root without children is a top-level "EDIT" node.
  void treeShapeKeysTagsAndPictures() {
    clsXMLViewer engine;
    DocumentTree tree(engine);
    clsTreeNode* doc = tree.add(nullptr, group("Doc", "Декларация"));
    clsTreeNode* goods = tree.add(doc, failed(group("Goods", "Товары"), "Ошибка группы"));
    tree.add(goods, value("Code", "", "1"));
    clsTreeNode* lone = tree.add(nullptr, value("Inventory", "", ""));

    XMLTreeModel model(engine);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.reset();
    QCOMPARE(model.nodeCount(), 4);
    QCOMPARE(model.rowCount(), 2);

    struct Expected {
      int32_t n;
      const char* text;
      const char* image;
      const char* expandedImage;
    };
    const Expected expected[] = {{1, "Декларация", "CLOSED_FOLDER", "OPENED_FOLDER"},
                                 {2, "Товары", "CLOSED_FOLDER_ERR", "OPENED_FOLDER_ERR"},
                                 {3, "Code", "EDIT", ""},
                                 {4, "Inventory", "EDIT", ""}};
    for (const Expected& e : expected) {
      const QModelIndex at = model.TreeNodeByIndex(e.n);
      QVERIFY(at.isValid());
      QCOMPARE(at.data(Qt::DisplayRole).toString(), QString::fromUtf8(e.text));
      QCOMPARE(at.data(KeyRole).toString(), QStringLiteral("Index_%1").arg(e.n));
      QCOMPARE(at.data(TagRole).toString(), QString::number(model.nodeOfNumber(e.n)->lIndex));
      QCOMPARE(at.data(ImageKeyRole).toString(), QString::fromUtf8(e.image));
      QCOMPARE(at.data(ExpandedImageKeyRole).toString(), QString::fromUtf8(e.expandedImage));
      QCOMPARE(model.numberOf(at), e.n);
    }
    QCOMPARE(model.indexOfNode(*lone), model.TreeNodeByIndex(4));
    QCOMPARE(model.nodeAt(model.index(0, 0, model.index(0, 0))), goods);
    QCOMPARE(model.parent(model.TreeNodeByIndex(3)), model.TreeNodeByIndex(2));
    QVERIFY(!model.TreeNodeByIndex(5).isValid());
    QVERIFY(!model.indexOfNode(*tree.root()).isValid());

    model.clear();
    QCOMPARE(model.nodeCount(), 0);
    QVERIFY(!model.TreeNodeByIndex(1).isValid());
  }

  // The decoration is the collapsed picture, the delegate gives the expanded one; a deletion
  // mark replaces the error mark on both, and each change is signalled for that node.
  void treePicturesAndDeletion() {
    clsXMLViewer engine;
    DocumentTree tree(engine);
    clsTreeNode* doc = tree.add(nullptr, failed(group("Doc", ""), "Ошибка"));
    tree.add(doc, value("V", "", "1"));
    XMLTreeModel model(engine);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QStringList drawn;
    model.setPictureSource([&drawn](const QString& key) {
      drawn << key;
      return QIcon();
    });
    model.reset();
    TreeItemDelegate delegate(model, nullptr);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    const QModelIndex root = model.TreeNodeByIndex(1);
    root.data(Qt::DecorationRole);
    delegate.pictureOf(root, true);
    QVERIFY(model.hasErrorMark(1));
    model.setDeleted(1, true);
    QCOMPARE(changed.count(), 1);
    QVERIFY(!model.hasErrorMark(1));
    delegate.pictureOf(root, true);
    root.data(Qt::DecorationRole);
    delegate.pictureOf(model.TreeNodeByIndex(2), true);  // a value has no expanded picture
    QCOMPARE(drawn, QStringList({"CLOSED_FOLDER_ERR", "OPENED_FOLDER_ERR", "OPENED_FOLDER_DELETED",
                                 "CLOSED_FOLDER_DELETED", "EDIT"}));
    QCOMPARE(root.data(DeletedRole).toBool(), true);
    model.setDeleted(1, true);  // no change, no signal
    QCOMPARE(changed.count(), 1);
  }

  // A group lists its children; a value lists itself with its value; the four columns, the
  // headers, tags, pictures and full texts as tooltips.
  void listRowsOfGroupAndValue() {
    clsXMLViewer engine;
    DocumentTree tree(engine);
    clsTreeNode* doc = tree.add(nullptr, group("Doc", "Декларация"));
    clsTreeNode* code = tree.add(doc, value("Code", "Код", "A-1"));
    code->addParam("MaxOccurs", Value(std::string("unbounded")));
    clsTreeNode* sub = tree.add(doc, failed(group("Sub", ""), "Ошибка"));
    tree.add(sub, value("X", "", "x"));

    ElementListModel model(engine);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.tag(), QString());
    const QStringList headers = {"Параметр/Группа параметров", "Значение", "Название в XML-файле",
                                 "Тип, ограничения"};
    for (int c = 0; c < 4; ++c)
      QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers[c]);

    model.setNode(doc, 1);
    QCOMPARE(model.tag(), QStringLiteral("1"));
    QCOMPARE(model.rowCount(), 2);
    const QStringList first = {"Код", "A-1", "Code", "Число вхождений не ограничено"};
    for (int c = 0; c < 4; ++c) {
      QCOMPARE(model.index(0, c).data().toString(), first[c]);
      QCOMPARE(model.index(0, c).data(Qt::ToolTipRole).toString(), first[c]);
    }
    QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("Sub"));
    QCOMPARE(model.index(1, 1).data().toString(), QString());  // a group shows no value
    QCOMPARE(model.imageKey(0), QStringLiteral("EDIT"));
    QCOMPARE(model.imageKey(1), QStringLiteral("CLOSED_FOLDER_ERR"));
    QCOMPARE(model.index(1, 0).data(TagRole).toString(), QString::number(sub->lIndex));
    QCOMPARE(model.rowOfIndex(sub->lIndex), 1);
    QCOMPARE(model.indexAt(1), sub->lIndex);
    QCOMPARE(model.indexAt(2), -1);
    QCOMPARE(model.rowOfIndex(doc->lIndex), -1);
    QCOMPARE(model.nodeAt(0), code);
    QCOMPARE(model.nodeAt(2), nullptr);

    model.setNode(code, 2);
    QCOMPARE(model.tag(), QStringLiteral("2"));
    QCOMPARE(model.rowCount(), 1);
    QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("A-1"));

    model.clear();
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.tag(), QString());
  }

  // An element marked for deletion is drawn in RGB(128, 128, 255) with the "_DELETED" picture,
  // which wins over the error mark; others in the list's own colour.
  void listDeletedRows() {
    clsXMLViewer engine;
    DocumentTree tree(engine);
    clsTreeNode* doc = tree.add(nullptr, group("Doc", ""));
    clsTreeNode* gone = tree.add(doc, failed(value("Gone", "", "1"), "Ошибка"));
    gone->addParam("Deleted", Value(true));
    tree.add(doc, failed(value("Kept", "", "2"), "Ошибка"));

    ElementListModel model(engine);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    model.setNode(doc, 1);
    QCOMPARE(model.imageKey(0), QStringLiteral("EDIT_DELETED"));
    QCOMPARE(model.index(0, 2).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 255));
    QCOMPARE(model.imageKey(1), QStringLiteral("EDIT_ERR"));
    QVERIFY(!model.index(1, 0).data(Qt::ForegroundRole).isValid());

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.setRowDeleted(1, true);
    model.setRowValue(1, QString());
    QCOMPARE(changed.count(), 2);
    QCOMPARE(model.imageKey(1), QStringLiteral("EDIT_DELETED"));
    QCOMPARE(model.index(1, 1).data().toString(), QString());
  }
};

}  // namespace ostrel::viewer

QTEST_MAIN(ostrel::viewer::ModelsTest)
#include "models_test.moc"
