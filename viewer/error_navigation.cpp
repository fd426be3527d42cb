#include "viewer/error_navigation.h"

#include "engine/clsTreeNode.h"
#include "viewer/tree_list_rules.h"

namespace ostrel::viewer {

clsTreeNode* ErrorNavigator::findError(int direction) const {
  if (direction != 1 && direction != -1) return nullptr;
  const bool rowHasError = m_view.messageShown();

  // Within the list, from the row after (before) the selected one.
  const int rows = m_view.listRowCount();
  if (rows > 0 && rowHasError) {
    for (int row = m_view.selectedListRow() + direction; row >= 1 && row <= rows;
         row += direction) {
      if (!m_view.listRowHasErrorMark(row)) continue;
      if (clsTreeNode* target = m_view.listRowNode(row)) return target;
      break;
    }
  }

  // Within the tree.
  const int32_t count = m_view.treeNodeCount();
  int32_t start = 0;
  if (!rowHasError) {
    start = direction > 0 ? 0 : count + 1;
  } else {
    start = m_view.selectedTreeNode();
    if (direction > 0 && start > 0 && m_view.treeNodeHasChildren(start)) {
      const int row = m_view.selectedListRow();
      if (clsTreeNode* rowNode = row > 0 ? m_view.listRowNode(row) : nullptr)
        if (int32_t n = m_view.treeNumberOf(*rowNode); n > 0) start = n;
    }
  }
  for (int32_t n = start + direction; n >= 1 && n <= count; n += direction) {
    if (!m_view.treeNodeHasErrorMark(n)) continue;
    if (clsTreeNode* target = m_view.treeNodeItem(n)) return target;
  }
  return nullptr;
}

bool ErrorNavigator::step(int direction) {
  clsTreeNode* target = findError(direction);
  if (!target) return false;
  showElement(*target);
  return true;
}

void ErrorNavigator::showElement(clsTreeNode& item) {
  const int32_t t = m_view.treeNumberOf(item);
  if (t > 0) {
    if (itemContainsErrors(item)) {
      // A value is shown in its group's list; a top-level value has no group and stands alone.
      int32_t shown = t;
      if (!m_view.treeNodeHasChildren(t))
        if (int32_t parent = m_view.treeParentNode(t); parent > 0) shown = parent;
      m_view.selectTreeNode(shown);
      if (m_view.treeNodeExpanded(shown) || !m_view.treeNodeHasChildren(shown))
        m_view.clickTreeNode(shown);
      else
        m_view.expandTreeNode(shown);
      m_view.selectListRowOfIndex(item.lIndex);
    } else {
      m_view.selectTreeNode(t);
    }
  }
  m_view.showMessageOf(item);
}

}  // namespace ostrel::viewer
