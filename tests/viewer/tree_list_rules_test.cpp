#include "viewer/tree_list_rules.h"

#include "tests/viewer/document_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel::viewer {
namespace {

using testing::DocumentTree;
using testing::failed;
using testing::group;
using testing::value;

// The nine picture keys: base by children and expanded state, "_DELETED" before "_ERR".
TEST(TreeListRules, ImageKeys) {
  struct Case {
    ImageBase base;
    bool deleted;
    bool errors;
    const char* key;
  };
  // The two suffixes are not joined: with both flags set, EDIT expects EDIT_DELETED, so a deleted
  // element's key no longer tells that it had errors.
  const std::vector<Case> cases = {
      {ImageBase::Edit, false, false, "EDIT"},
      {ImageBase::Edit, false, true, "EDIT_ERR"},
      {ImageBase::Edit, true, true, "EDIT_DELETED"},
      {ImageBase::ClosedFolder, false, false, "CLOSED_FOLDER"},
      {ImageBase::ClosedFolder, false, true, "CLOSED_FOLDER_ERR"},
      {ImageBase::ClosedFolder, true, false, "CLOSED_FOLDER_DELETED"},
      {ImageBase::OpenedFolder, false, false, "OPENED_FOLDER"},
      {ImageBase::OpenedFolder, false, true, "OPENED_FOLDER_ERR"},
      {ImageBase::OpenedFolder, true, true, "OPENED_FOLDER_DELETED"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(imageKey(c.base, c.deleted, c.errors), c.key);
  }
  // The tests on a key look at its parts: the value test accepts a suffix after EDIT, while the
  // group test takes the closed folder and refuses the opened one.
  EXPECT_TRUE(isValueImage("EDIT_DELETED"));
  EXPECT_FALSE(isValueImage("CLOSED_FOLDER"));
  EXPECT_TRUE(isGroupImage("CLOSED_FOLDER_ERR"));
  EXPECT_FALSE(isGroupImage("OPENED_FOLDER"));
  EXPECT_TRUE(isErrorImage("OPENED_FOLDER_ERR"));
  EXPECT_FALSE(isErrorImage("EDIT_DELETED"));
}

// Caption, value, error state and message of an element, from its parameters.
TEST(TreeListRules, NodeTexts) {
  clsXMLViewer engine;
  DocumentTree tree(engine);
  clsTreeNode* named = tree.add(nullptr, value("Code", "Код товара", "123"));
  // With an empty documentation text the caption falls back to the element's name, "Code".
  clsTreeNode* bare = tree.add(nullptr, value("Code", "", ""));
  clsTreeNode* wrong = tree.add(nullptr, failed(value("Sum", "Сумма", "x"), "Неверное число"));
  testing::Element unchecked = value("Note", "", "");
  // An element whose check is None must count as free of errors, just like one that has a check
  // without a failure.
  unchecked.check = testing::Element::Check::None;
  clsTreeNode* none = tree.add(nullptr, unchecked);

  EXPECT_EQ(nodeCaption(*named), "Код товара");
  EXPECT_EQ(nodeCaption(*bare), "Code");
  EXPECT_EQ(nodeTextValue(*named), "123");
  EXPECT_EQ(nodeTextValue(*bare), "");
  EXPECT_FALSE(itemContainsErrors(*named));
  EXPECT_TRUE(itemContainsErrors(*wrong));
  EXPECT_FALSE(itemContainsErrors(*none));
  EXPECT_EQ(nodeCheckMessage(*wrong), "Неверное число");
  EXPECT_EQ(nodeCheckMessage(*named), "");
  EXPECT_EQ(treeImageKey(*wrong, false, false), "EDIT_ERR");
  // With the first flag set, this childless element gets an empty key despite its error; with the
  // second set, the deleted key replaces the error key.
  EXPECT_EQ(treeImageKey(*wrong, true, false), "");
  EXPECT_EQ(treeImageKey(*wrong, false, true), "EDIT_DELETED");
}

// A key is "Index_" followed by the number. Reading back gives 0 when the digits or the underscore
// are missing, which cannot be mistaken for a node because numbering starts at 1.
TEST(TreeListRules, TreeNodeKeys) {
  EXPECT_EQ(treeNodeKey(1), "Index_1");
  EXPECT_EQ(treeNodeKey(1234), "Index_1234");
  EXPECT_EQ(treeNodeNumber("Index_17"), 17);
  EXPECT_EQ(treeNodeNumber("Index_"), 0);
  EXPECT_EQ(treeNodeNumber("Index17"), 0);
}

// Three documents: pre-order numbers across them, the container root unnumbered, the shape of
// the tree as parents, rows and children, and each element's number by its lIndex.
TEST(TreeNumbering, NumbersThreeDocumentsInPreOrder) {
  clsXMLViewer engine;
  DocumentTree tree(engine);
  clsTreeNode* first = tree.add(nullptr, group("DocA", "Документ А"));
  clsTreeNode* a1 = tree.add(first, group("A1", ""));
  clsTreeNode* a11 = tree.add(a1, value("A11", "", "1"));
  clsTreeNode* a2 = tree.add(first, value("A2", "", "2"));
  clsTreeNode* second = tree.add(nullptr, value("DocB", "", ""));  // a root without children
  clsTreeNode* third = tree.add(nullptr, group("DocC", ""));
  clsTreeNode* c1 = tree.add(third, value("C1", "", "3"));

  TreeNumbering numbering;
  numbering.build(tree.root());
  ASSERT_EQ(numbering.count(), 7);
  // Children come before the next sibling, so A11 takes 3 and A2 takes 4. The vector counts from
  // 0, hence n - 1 below.
  const std::vector<clsTreeNode*> expected = {first, a1, a11, a2, second, third, c1};
  for (int32_t n = 1; n <= 7; ++n) {
    SCOPED_TRACE(n);
    EXPECT_EQ(numbering.node(n), expected[n - 1]);
    EXPECT_EQ(numbering.numberOf(*expected[n - 1]), n);
  }
  EXPECT_EQ(numbering.node(0), nullptr);
  EXPECT_EQ(numbering.node(8), nullptr);
  EXPECT_EQ(numbering.numberOf(*tree.root()), 0);
  // Lookup by lIndex also answers 0 for the root, for a negative index and for one past the end.
  EXPECT_EQ(numbering.numberOfIndex(a11->lIndex), 3);
  EXPECT_EQ(numbering.numberOfIndex(tree.root()->lIndex), 0);
  EXPECT_EQ(numbering.numberOfIndex(-1), 0);
  EXPECT_EQ(numbering.numberOfIndex(1000), 0);
  // As a parent, 0 stands for the container root. Rows count from 0: DocA's subtree uses 1 to 4,
  // so the root's row 1 is number 5, and row 3 of three children gives 0.
  EXPECT_EQ(numbering.childCount(0), 3);
  EXPECT_EQ(numbering.child(0, 1), 5);
  EXPECT_EQ(numbering.child(0, 2), 6);
  EXPECT_EQ(numbering.child(0, 3), 0);
  EXPECT_EQ(numbering.childCount(1), 2);
  EXPECT_EQ(numbering.child(1, 1), 4);
  EXPECT_EQ(numbering.childCount(5), 0);
  EXPECT_EQ(numbering.parent(3), 2);
  EXPECT_EQ(numbering.parent(6), 0);
  EXPECT_EQ(numbering.row(4), 1);
  EXPECT_EQ(numbering.row(6), 2);

  // A second build replaces the numbers, also of an element that had one.
  tree.add(nullptr, value("DocD", "", ""));
  numbering.build(tree.root());
  EXPECT_EQ(numbering.count(), 8);
  // DocD follows C1 in pre-order, so C1 keeps 7 and DocD becomes 8.
  EXPECT_EQ(numbering.numberOf(*c1), 7);
  EXPECT_EQ(numbering.child(0, 3), 8);
  numbering.clear();
  EXPECT_EQ(numbering.count(), 0);
  EXPECT_EQ(numbering.childCount(0), 0);
  EXPECT_EQ(numbering.numberOf(*c1), 0);
}

// The top-level nodes are answered for before the rest of the tree is numbered, with the
// numbers the whole numbering gives; every node is visited once, in the order of the numbers.
TEST(TreeNumbering, AnswersForTheTopLevelAsForTheWholeTree) {
  clsXMLViewer engine;
  DocumentTree tree(engine);
  clsTreeNode* first = tree.add(nullptr, group("DocA", ""));
  clsTreeNode* a1 = tree.add(first, value("A1", "", "1"));
  clsTreeNode* a2 = tree.add(first, value("A2", "", "2"));
  clsTreeNode* second = tree.add(nullptr, group("DocB", ""));
  clsTreeNode* b1 = tree.add(second, value("B1", "", "3"));

  TreeNumbering numbering;
  std::vector<const clsTreeNode*> visited;
  numbering.build(tree.root(), [&visited](const clsTreeNode& node) { visited.push_back(&node); });
  EXPECT_EQ(visited, (std::vector<const clsTreeNode*>{first, a1, a2, second, b1}));
  EXPECT_EQ(numbering.count(), 5);
  EXPECT_EQ(numbering.childCount(0), 2);
  EXPECT_EQ(numbering.child(0, 1), 4);
  EXPECT_EQ(numbering.node(4), second);
  EXPECT_EQ(numbering.row(4), 1);
  EXPECT_EQ(numbering.parent(4), 0);
  EXPECT_EQ(numbering.childCount(1), 2);
  EXPECT_EQ(numbering.childCount(4), 1);
  EXPECT_EQ(numbering.numberOfIndex(first->lIndex), 1);
  EXPECT_EQ(numbering.numberOf(*first), 1);
  EXPECT_EQ(numbering.numberOf(*tree.root()), 0);
  // Below the top level.
  EXPECT_EQ(numbering.child(1, 1), 3);
  EXPECT_EQ(numbering.node(3), a2);
  EXPECT_EQ(numbering.parent(5), 4);
  EXPECT_EQ(numbering.row(3), 1);
  EXPECT_EQ(numbering.numberOf(*second), 4);
  EXPECT_EQ(numbering.numberOfIndex(b1->lIndex), 5);
  // And the top level again, from the whole numbering.
  EXPECT_EQ(numbering.child(0, 1), 4);
  EXPECT_EQ(numbering.row(4), 1);
  EXPECT_EQ(numbering.childCount(4), 1);
}

TEST(TreeListRules, ListColumnsAndHitTest) {
  // The room left after subtracting the second argument is shared equally: (4100 - 100) / 4 =
  // 1000. Negative room or zero columns give width 0.
  EXPECT_EQ(listColumnWidth(4100, 100, 4), 1000);
  EXPECT_EQ(listColumnWidth(103, 100, 2), 2);  // 1.5 rounds to 2
  EXPECT_EQ(listColumnWidth(50, 100, 4), 0);
  EXPECT_EQ(listColumnWidth(500, 100, 0), 0);

  // The right edges add up to 100, 150, 180 and 380, and each edge tested belongs to the column it
  // closes: 100 is still column 0, 101 is column 1. Past the last edge, 381 gives 0, the same
  // answer as the first column.
  const std::vector<int> widths = {100, 50, 30, 200};
  struct Case {
    int x;
    int column;
  };
  for (const Case& c :
       std::vector<Case>{{0, 0}, {100, 0}, {101, 1}, {150, 1}, {151, 2}, {380, 3}, {381, 0}}) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(columnAt(widths, c.x), c.column);
  }
}

}  // namespace
}  // namespace ostrel::viewer
