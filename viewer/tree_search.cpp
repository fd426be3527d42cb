/*
 * Walks the document tree from a remembered node and tests the nodes that the tree view shows
 * against a pattern, by name and caption or by value. After a hit the next call goes on behind it;
 * a search without a hit sends the position back to the root. The position is a plain pointer into
 * the tree, so setFoundMode(false) must follow a replacement of the tree.
 */
#include "viewer/tree_search.h"

#include "engine/clsTreeNode.h"
#include "platform/text/unicode.h"
#include "viewer/tree_list_rules.h"

namespace ostrel::viewer {

std::string searchPattern(std::string_view text) { return "*" + text::toUpper(text) + "*"; }

int32_t NumberedItems::itemOf(const clsTreeNode& node) const { return m_numbering.numberOf(node); }

std::string NumberedItems::itemText(int32_t item) const {
  const clsTreeNode* node = m_numbering.node(item);
  return node ? nodeCaption(*node) : std::string();
}

bool NumberedItems::itemHasChildren(int32_t item) const { return m_numbering.childCount(item) > 0; }

void TreeSearch::setFoundMode(bool found) {
  m_foundMode = found;
  if (!found) m_position = m_tree.get();
}

std::optional<SearchHit> TreeSearch::findNext(std::string_view text, SearchArea area,
                                              const SearchItems& items) {
  std::optional<SearchHit> hit;
  try {
    std::string pattern = searchPattern(text);
    // The outcomes in m_repeated hold for one pattern only, so they are dropped with it.
    if (!m_like || pattern != m_pattern) {
      m_like.emplace(pattern);
      m_pattern = std::move(pattern);
      m_repeated.clear();
    }
    while (m_position && !hit) {
      clsTreeNode& node = *m_position;
      // Advancing before the test keeps the skip below from looping on one node. A hit on the last
      // node leaves nullptr, so the next search finds nothing and returns to the top.
      m_position = node.NextByOrder();
      // Only the nodes that the tree view shows are tested.
      const int32_t item = items.itemOf(node);
      if (item <= 0) continue;
      hit = area == SearchArea::Names ? testName(node, item, items) : testValue(node, item, items);
    }
  } catch (...) {
    // A search that cannot go on ends as one without a hit.
    hit.reset();
  }
  setFoundMode(hit.has_value());
  return hit;
}

std::optional<SearchHit> TreeSearch::testName(clsTreeNode& node, int32_t item,
                                              const SearchItems& items) {
  if (node.sItem.empty()) return std::nullopt;
  std::string itemText = items.itemText(item);
  SearchHit hit;
  // The caption is tried first, so the form with brackets appears only when the name matches and
  // the caption does not.
  if (matchesRepeated(itemText)) {
    hit.foundText = std::move(itemText);
  } else if (matchesRepeated(node.sItem)) {
    hit.foundText = node.sItem + " (" + itemText + ")";
  } else {
    return std::nullopt;
  }
  hit.node = &node;
  hit.item = item;
  hit.expand = items.itemHasChildren(item);
  return hit;
}

std::optional<SearchHit> TreeSearch::testValue(clsTreeNode& node, int32_t item,
                                               const SearchItems& items) {
  if (!node.Children.empty()) return std::nullopt;
  const std::string value = nodeTextValue(node);
  const std::string upper = text::toUpper(value);
  if (!m_like->matches(upper)) return std::nullopt;
  SearchHit hit;
  hit.node = &node;
  hit.item = item;
  hit.foundText = items.itemText(item) + " = " + upper;
  return hit;
}

// The key keeps the text's own letter case, so "Ab" and "AB" are two entries with the same
// outcome. m_like must be filled, as findNext does before any test.
bool TreeSearch::matchesRepeated(const std::string& text) {
  if (auto known = m_repeated.find(text); known != m_repeated.end()) return known->second;
  const bool result = m_like->matches(text::toUpper(text));
  m_repeated.emplace(text, result);
  return result;
}

}  // namespace ostrel::viewer
