#pragma once
// The rules of the document tree and the element list that need no window: the captions and
// values shown for a document node, the nine image keys and the patterns other commands read
// from them, the tree-node keys, the pre-order numbering of the shown nodes, and the list's
// column arithmetic (widths and the tooltip's hit test).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {
class clsTreeNode;
}

namespace ostrel::viewer {

// The element's "Documentation", or its sItem when that is empty or missing.
std::string nodeCaption(const clsTreeNode& node);
// The element's "TextValue" ("" when missing).
std::string nodeTextValue(const clsTreeNode& node);
// The element's check message: its "CheckNodeResult_Str" when it has an error, else "".
std::string nodeCheckMessage(const clsTreeNode& node);

// True when the node's "CheckNodeResult_Bool" is present and false.
bool itemContainsErrors(const clsTreeNode& item);

// The picture of a node: EDIT for an element without children, CLOSED_FOLDER for a group
// (OPENED_FOLDER as a tree node's expanded picture); then "_DELETED" for an element marked for
// deletion, otherwise "_ERR" for an element with errors.
enum class ImageBase { Edit, ClosedFolder, OpenedFolder };
std::string imageKey(ImageBase base, bool deleted, bool hasErrors);
// A tree node's picture, or its expanded picture ("" for an element without children).
std::string treeImageKey(const clsTreeNode& node, bool expandedImage, bool deleted);
// A list row's picture.
std::string rowImageKey(const clsTreeNode& node, bool deleted);

// The patterns read from the pictures: "EDIT*" (a value), "CLOSED_FOLDER*" (a group) and
// "*_ERR" (an element with errors).
bool isValueImage(std::string_view key);
bool isGroupImage(std::string_view key);
bool isErrorImage(std::string_view key);

// "Index_" + n.
std::string treeNodeKey(int32_t n);
// The number after the first "_" of a key; 0 when there is none.
int32_t treeNodeNumber(std::string_view key);

// The shown nodes of a document tree, numbered 1, 2, ... in pre-order (parents before their
// children, children in document order), the root of the tree itself not shown. Holds the
// shape as arrays, so that a view asks for parents, rows and children without walking the tree,
// and the number of each shown element by its lIndex (numberOf): the tie from an element to its
// tree node is kept here rather than as a parameter of every element, which would give every
// node of a large document its own copy of the parameters it shares with others. The arrays are
// sized to the tree before it is numbered, with no room to spare: a large document has hundreds
// of thousands of nodes.
class TreeNumbering {
public:
  // Numbers the children of root and their subtrees; an empty numbering for nullptr.
  void build(clsTreeNode* root);
  void clear();

  int32_t count() const { return static_cast<int32_t>(m_nodes.size()) - 1; }
  bool contains(int32_t n) const { return n >= 1 && n <= count(); }
  // The node of number n; nullptr out of range.
  clsTreeNode* node(int32_t n) const { return contains(n) ? m_nodes[n] : nullptr; }
  // The number of the parent tree node; 0 for a top-level node or out of range.
  int32_t parent(int32_t n) const { return contains(n) ? m_parent[n] : 0; }
  // The node's 0-based position among its parent's (or the top level's) children; -1 out of
  // range.
  int32_t row(int32_t n) const;
  // The children of n (0: the top-level nodes).
  int32_t childCount(int32_t n) const;
  // The number of the row-th child of n (0: of the top level); 0 out of range.
  int32_t child(int32_t n, int32_t row) const;
  // The number of a shown node, by its lIndex; 0 when it is not shown.
  int32_t numberOf(const clsTreeNode& node) const;
  // The number of the shown node with this lIndex; 0 when none is shown.
  int32_t numberOfIndex(int32_t lIndex) const;

private:
  std::vector<clsTreeNode*> m_nodes{nullptr};  // m_nodes[n]; slot 0 unused
  std::vector<int32_t> m_parent{0};
  // Children as ranges of one array, numbered in ascending order: those of n are
  // m_children[m_first[n] .. m_first[n + 1]). A node's range is taken when it is numbered, so
  // that the ranges follow one another in the order of the numbers; m_first has one entry past
  // the last node.
  std::vector<int32_t> m_first{0, 0};
  std::vector<int32_t> m_children;
  std::vector<int32_t> m_byIndex;  // lIndex - m_firstIndex -> number
  int32_t m_firstIndex = 0;
};

// The width of each list column: (available - margin) / columns, rounded to a whole unit; 0 when
// there are no columns or no room.
int listColumnWidth(int available, int margin, int columns);
// The column under a point x: the first whose right edge is at or right of x; the first column
// (0) when x lies right of the last one.
int columnAt(const std::vector<int>& widths, int x);

}  // namespace ostrel::viewer
