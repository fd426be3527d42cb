#include "viewer/error_navigation.h"

#include "tests/viewer/document_tree.h"
#include "viewer/tree_list_rules.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace ostrel::viewer {
namespace {

using testing::DocumentTree;
using testing::failed;
using testing::group;
using testing::value;

// The tree and the list as the window keeps them: the list shows the selected tree node's
// contents (its children, or the node itself), refilled only for another node; a click or an
// expand refills it and selects its first row.
class FakeViews : public ErrorNavigationView {
public:
  explicit FakeViews(clsTreeNode* root) { numbering.build(root); }

  TreeNumbering numbering;
  std::set<int32_t> expanded;
  int32_t selectedNode = 0;
  int32_t listedNode = 0;
  std::vector<clsTreeNode*> rows;
  int selectedRow = 0;
  std::string message;
  std::vector<std::string> calls;

  void fillList(int32_t n) {
    if (listedNode == n) return;
    listedNode = n;
    rows.clear();
    clsTreeNode* node = numbering.node(n);
    if (node->Children.empty()) {
      rows.push_back(node);
    } else {
      for (auto& child : node->Children) rows.push_back(child.value.get());
    }
    selectedRow = 1;
    showMessageOf(*rows[0]);
  }

  int listRowCount() const override { return static_cast<int>(rows.size()); }
  int selectedListRow() const override { return selectedRow; }
  bool listRowHasErrorMark(int row) const override {
    return isErrorImage(rowImageKey(*rows[row - 1], false));
  }
  clsTreeNode* listRowNode(int row) override {
    return row >= 1 && row <= listRowCount() ? rows[row - 1] : nullptr;
  }
  void selectListRowOfIndex(int32_t lIndex) override {
    selectedRow = 0;
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (rows[i]->lIndex == lIndex) {
        selectedRow = static_cast<int>(i) + 1;
        break;
      }
  }
  bool messageShown() const override { return !message.empty(); }
  void showMessageOf(const clsTreeNode& item) override { message = nodeCheckMessage(item); }
  int32_t treeNodeCount() const override { return numbering.count(); }
  int32_t selectedTreeNode() const override { return selectedNode; }
  bool treeNodeHasChildren(int32_t n) const override { return numbering.childCount(n) > 0; }
  int32_t treeParentNode(int32_t n) const override { return numbering.parent(n); }
  bool treeNodeHasErrorMark(int32_t n) const override {
    return isErrorImage(treeImageKey(*numbering.node(n), false, false));
  }
  clsTreeNode* treeNodeItem(int32_t n) override { return numbering.node(n); }
  int32_t treeNumberOf(const clsTreeNode& item) const override { return numbering.numberOf(item); }
  void selectTreeNode(int32_t n) override { selectedNode = n; }
  bool treeNodeExpanded(int32_t n) const override { return expanded.count(n) > 0; }
  void expandTreeNode(int32_t n) override {
    calls.push_back("expand " + std::to_string(n));
    expanded.insert(n);
    fillList(selectedNode);
  }
  void clickTreeNode(int32_t n) override {
    calls.push_back("click " + std::to_string(n));
    fillList(n);
  }

  std::string selectedRowName() const {
    return selectedRow > 0 ? rows[selectedRow - 1]->sItem : std::string("-");
  }
};

// One document: a group with two erroneous values among four, a group with an error of its own
// and an erroneous value, and a correct value.
class ErrorWalk : public ::testing::Test {
protected:
  ErrorWalk() : m_tree(m_engine) {
    clsTreeNode* doc = m_tree.add(nullptr, group("Doc", "Документ"));              // 1
    clsTreeNode* g1 = m_tree.add(doc, group("G1", "Товары"));                      // 2
    m_tree.add(g1, value("V1", "", "1"));                                          // 3
    m_tree.add(g1, failed(value("V2", "", "x"), "Ошибка V2"));                     // 4
    m_tree.add(g1, value("V3", "", "3"));                                          // 5
    m_tree.add(g1, failed(value("V4", "", "y"), "Ошибка V4"));                     // 6
    clsTreeNode* g2 = m_tree.add(doc, failed(group("G2", "Итоги"), "Ошибка G2"));  // 7
    m_tree.add(g2, failed(value("V5", "", "z"), "Ошибка V5"));                     // 8
    m_tree.add(doc, value("V6", "", "6"));                                         // 9
    m_views = std::make_unique<FakeViews>(m_tree.root());
    m_views->selectTreeNode(1);
    m_views->clickTreeNode(1);
  }

  struct State {
    int32_t node;
    std::string row;
    std::string message;
  };
  void expectState(const State& s) {
    EXPECT_EQ(m_views->selectedNode, s.node);
    EXPECT_EQ(m_views->selectedRowName(), s.row);
    EXPECT_EQ(m_views->message, s.message);
  }

  clsXMLViewer m_engine;
  DocumentTree m_tree;
  std::unique_ptr<FakeViews> m_views;
};

// ">>" walks the marked elements in document order: a value through its group, a later row of
// the same list with the m_tree keeping its selection, a group with its children listed and no
// row selected, and nothing after the last one.
TEST_F(ErrorWalk, NextWalksInDocumentOrder) {
  ErrorNavigator navigator(*m_views);
  const std::vector<State> steps = {{2, "V2", "Ошибка V2"},
                                    {2, "V4", "Ошибка V4"},
                                    {7, "-", "Ошибка G2"},
                                    {7, "V5", "Ошибка V5"}};
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(navigator.next());
    expectState(steps[i]);
  }
  EXPECT_EQ(m_views->calls,
            (std::vector<std::string>{"click 1", "expand 2", "click 2", "expand 7", "click 7"}));
  EXPECT_FALSE(navigator.next());
  expectState(steps.back());
}

// "<<" with a row without error shows the last marked element; then walks backwards.
TEST_F(ErrorWalk, PreviousFromAnErrorFreeRowStartsAtTheEnd) {
  ErrorNavigator navigator(*m_views);
  EXPECT_TRUE(navigator.previous());
  expectState({7, "V5", "Ошибка V5"});
  EXPECT_TRUE(navigator.previous());  // the row before V5 is none: the m_tree before G2
  expectState({2, "V4", "Ошибка V4"});
  EXPECT_TRUE(navigator.previous());
  expectState({2, "V2", "Ошибка V2"});
  EXPECT_FALSE(navigator.previous());
}

// Without any marked element nothing changes.
TEST(ErrorNavigation, NothingMarkedDoesNothing) {
  clsXMLViewer engine;
  DocumentTree tree(engine);
  clsTreeNode* doc = tree.add(nullptr, group("Doc", ""));
  tree.add(doc, value("V", "", "1"));
  FakeViews views(tree.root());
  views.selectTreeNode(1);
  views.clickTreeNode(1);
  ErrorNavigator navigator(views);
  EXPECT_EQ(navigator.findError(+1), nullptr);
  EXPECT_FALSE(navigator.next());
  EXPECT_FALSE(navigator.previous());
  EXPECT_EQ(views.selectedNode, 1);
  EXPECT_EQ(views.calls, std::vector<std::string>{"click 1"});
}

// An element without errors is only selected in the tree; the list stays as it is; a marked
// top-level value without a group is selected and listed itself.
TEST(ErrorNavigation, ShowElementOfCorrectAndTopLevelElements) {
  clsXMLViewer engine;
  DocumentTree tree(engine);
  clsTreeNode* doc = tree.add(nullptr, group("Doc", ""));
  clsTreeNode* ok = tree.add(doc, value("V", "", "1"));
  clsTreeNode* lone = tree.add(nullptr, failed(value("Lone", "", ""), "Пустой документ"));
  FakeViews views(tree.root());
  views.selectTreeNode(1);
  views.clickTreeNode(1);
  ErrorNavigator navigator(views);

  navigator.showElement(*ok);
  EXPECT_EQ(views.selectedNode, 2);
  EXPECT_EQ(views.listedNode, 1);
  EXPECT_EQ(views.message, "");

  navigator.showElement(*lone);
  EXPECT_EQ(views.selectedNode, 3);
  EXPECT_EQ(views.listedNode, 3);
  EXPECT_EQ(views.selectedRowName(), "Lone");
  EXPECT_EQ(views.message, "Пустой документ");
}

}  // namespace
}  // namespace ostrel::viewer
