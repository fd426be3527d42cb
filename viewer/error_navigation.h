#pragma once
// The walk through the elements marked with errors, and bringing an element into view with its
// check message, over the views of the tree and the element list as a small interface: the
// rules run and are tested without a window.
//
// Tree nodes are given by their numbers (1 .. count, in document order); list rows by their
// 1-based position.

#include <cstdint>

namespace ostrel {
class clsTreeNode;
}

namespace ostrel::viewer {

class ErrorNavigationView {
public:
  virtual ~ErrorNavigationView() = default;

  // The element list.
  virtual int listRowCount() const = 0;
  virtual int selectedListRow() const = 0;              // 0 when none
  virtual bool listRowHasErrorMark(int row) const = 0;  // the row's picture matches "*_ERR"
  virtual clsTreeNode* listRowNode(int row) = 0;        // nullptr when not found
  // Selects the first row whose element has this lIndex; no row is selected when none has.
  virtual void selectListRowOfIndex(int32_t lIndex) = 0;

  // The check message shown for the list's selected row is not empty.
  virtual bool messageShown() const = 0;
  virtual void showMessageOf(const clsTreeNode& item) = 0;

  // The tree.
  virtual int32_t treeNodeCount() const = 0;
  virtual int32_t selectedTreeNode() const = 0;  // 0 when none
  virtual bool treeNodeHasChildren(int32_t n) const = 0;
  virtual int32_t treeParentNode(int32_t n) const = 0;              // 0 for a top-level node
  virtual bool treeNodeHasErrorMark(int32_t n) const = 0;           // its picture matches "*_ERR"
  virtual clsTreeNode* treeNodeItem(int32_t n) = 0;                 // the element of its tag
  virtual int32_t treeNumberOf(const clsTreeNode& item) const = 0;  // its tree node; 0 none
  virtual void selectTreeNode(int32_t n) = 0;
  virtual bool treeNodeExpanded(int32_t n) const = 0;
  // Expands the node; the view's expand handling fills the list for the selected node.
  virtual void expandTreeNode(int32_t n) = 0;
  // What a click on the tree node does: the list (and the graphical view) show it.
  virtual void clickTreeNode(int32_t n) = 0;
};

class ErrorNavigator {
public:
  explicit ErrorNavigator(ErrorNavigationView& view) : m_view(view) {}

  // The element of the next (direction +1) or previous (-1) error mark: first among the rows of
  // the list after (before) the selected one, when that row has an error; then among the tree
  // nodes after (before) the selected one, or over the whole tree when the selected row has no
  // error. nullptr when there is none.
  clsTreeNode* findError(int direction) const;
  // Brings the next or previous marked element into view; nothing when there is none. True when
  // one was shown.
  bool next() { return step(+1); }
  bool previous() { return step(-1); }

  // Brings an element into view with its message: an element with errors through its group
  // (the group listed and the element's row selected, or the group itself selected when it is
  // one); any other element by selecting its tree node alone.
  void showElement(clsTreeNode& item);

private:
  bool step(int direction);

  ErrorNavigationView& m_view;
};

}  // namespace ostrel::viewer
