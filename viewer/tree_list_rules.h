#pragma once
// The rules of the document tree and the element list that need no window: the captions and
// values shown for a document node, the nine image keys and the patterns other commands read
// from them, the tree-node keys, the pre-order numbering of the shown nodes, and the list's
// column arithmetic (widths and the tooltip's hit test).

#include <cstdint>
#include <functional>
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
// node of a large document its own copy of the parameters it shares with others.
// Only the top-level nodes are numbered when the numbering is built: the arrays of the whole
// tree (about 25 bytes a node, sized to the tree with no room to spare) are made when a question
// first reaches below them (a view opening a node, a search, an error walk), so that a large
// document that is shown and not opened holds none. The tree stays as it was built until the
// numbering is built anew or cleared.
class TreeNumbering {
public:
  // Numbers the children of root and their subtrees; an empty numbering for nullptr. eachNode,
  // when given, is called for every shown node in the order of their numbers.
  void build(clsTreeNode* root, const std::function<void(const clsTreeNode&)>& eachNode = {});
  void clear();

  int32_t count() const { return m_count; }
  bool contains(int32_t n) const { return n >= 1 && n <= count(); }
  // The node of number n; nullptr out of range.
  clsTreeNode* node(int32_t n) const;
  // The number of the parent tree node; 0 for a top-level node or out of range.
  int32_t parent(int32_t n) const;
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
  // The position of n among the top-level nodes while only they are numbered; -1 otherwise.
  int32_t topRow(int32_t n) const;
  // Makes the arrays of the whole tree, once per build.
  void numberAll() const;

  clsTreeNode* m_root = nullptr;
  int32_t m_count = 0;
  int32_t m_firstIndex = 0;  // the range of the shown nodes' lIndex values
  int32_t m_lastIndex = -1;
  std::vector<clsTreeNode*> m_topNodes;
  std::vector<int32_t> m_topNumbers;  // ascending
  // The whole tree, once numberAll has made it.
  mutable bool m_numbered = false;
  mutable std::vector<clsTreeNode*> m_nodes{nullptr};  // m_nodes[n]; slot 0 unused
  mutable std::vector<int32_t> m_parent{0};
  // Children as ranges of one array, numbered in ascending order: those of n are
  // m_children[m_first[n] .. m_first[n + 1]). A node's range is taken when it is numbered, so
  // that the ranges follow one another in the order of the numbers; m_first has one entry past
  // the last node.
  mutable std::vector<int32_t> m_first{0, 0};
  mutable std::vector<int32_t> m_children;
  mutable std::vector<int32_t> m_byIndex;  // lIndex - m_firstIndex -> number
};

// The width of each list column: (available - margin) / columns, rounded to a whole unit; 0 when
// there are no columns or no room.
int listColumnWidth(int available, int margin, int columns);
// The column under a point x: the first whose right edge is at or right of x; the first column
// (0) when x lies right of the last one.
int columnAt(const std::vector<int>& widths, int x);

}  // namespace ostrel::viewer
