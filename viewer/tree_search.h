#pragma once
// The search of the search window without a window: the walk through the document tree in
// document order from a search position, the two tests (element names and captions, element
// values), found mode and the restart at the top after the end was reached.
//
//   TreeSearch search(engine.ctnXMLTree);
//   search.setFoundMode(false);                      // the next search starts at the top
//   NumberedItems items(treeModel.numbering());
//   if (auto hit = search.findNext(text, SearchArea::Names, items)) ... select hit->item
//
// The search reads the tree view only through SearchItems: which item shows a node, the
// item's text and whether it has children.

#include "engine/like_pattern.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ostrel {
class NodePtr;
class clsTreeNode;
}  // namespace ostrel

namespace ostrel::viewer {

class TreeNumbering;

// The two areas of the search: optSearch(0) and optSearch(1).
enum class SearchArea { Names = 0, Values = 1 };

// "*" + the text in capitals + "*": a substring that ignores letter case, in which "#", "?", "*"
// and "[" keep their meaning in the pattern language.
std::string searchPattern(std::string_view text);

// What the search reads of the tree view.
class SearchItems {
public:
  virtual ~SearchItems() = default;
  // The number of the item that shows the node; 0 when the view shows it in none.
  virtual int32_t itemOf(const clsTreeNode& node) const = 0;
  // The item's text.
  virtual std::string itemText(int32_t item) const = 0;
  virtual bool itemHasChildren(int32_t item) const = 0;
};

// The items of the viewer's tree: numbered as the numbering says, each showing its element's
// caption.
class NumberedItems : public SearchItems {
public:
  explicit NumberedItems(const TreeNumbering& numbering) : m_numbering(numbering) {}
  int32_t itemOf(const clsTreeNode& node) const override;
  std::string itemText(int32_t item) const override;
  bool itemHasChildren(int32_t item) const override;

private:
  const TreeNumbering& m_numbering;
};

// A node that passed the test.
struct SearchHit {
  clsTreeNode* node = nullptr;
  int32_t item = 0;     // the tree view's item of the node
  bool expand = false;  // a name hit on an item with children: the item is expanded
  // What the window shows: the item's text; for a name hit through the element's name, the name
  // + " (" + the item's text + ")"; for a value hit, the item's text + " = " + the value in
  // capitals.
  std::string foundText;
};

class TreeSearch {
public:
  // tree is the holder of the document tree's root (the engine's ctnXMLTree), read each time
  // the search goes back to the top; it must outlive the search.
  explicit TreeSearch(const NodePtr& tree) : m_tree(tree) {}

  bool foundMode() const { return m_foundMode; }
  // Out of found mode the search position goes back to the root, so that the next search
  // starts at the top.
  void setFoundMode(bool found);
  // The node the next search starts at; nullptr when the end was reached.
  clsTreeNode* position() const { return m_position; }

  // Tests the nodes from the search position on in document order; the position moves past
  // every node tested. The first node that passes is the hit, and found mode is set. Without a
  // hit found mode is cleared, so that the position is back at the top.
  std::optional<SearchHit> findNext(std::string_view text, SearchArea area,
                                    const SearchItems& items);

private:
  std::optional<SearchHit> testName(clsTreeNode& node, int32_t item, const SearchItems& items);
  std::optional<SearchHit> testValue(clsTreeNode& node, int32_t item, const SearchItems& items);
  // Whether a text matches the pattern in capitals. Names and captions repeat from element to
  // element, so their outcome is kept per text for the pattern in use.
  bool matchesRepeated(const std::string& text);

  const NodePtr& m_tree;
  clsTreeNode* m_position = nullptr;
  bool m_foundMode = false;
  std::string m_pattern;
  std::optional<LikePattern> m_like;                 // m_pattern, read once
  std::unordered_map<std::string, bool> m_repeated;  // outcome per name or caption
};

}  // namespace ostrel::viewer
