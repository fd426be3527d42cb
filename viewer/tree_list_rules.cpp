#include "viewer/tree_list_rules.h"

#include "engine/clsTreeNode.h"
#include "engine/param_keys.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <utility>

namespace ostrel::viewer {
namespace {

// A parameter as text: texts as they are, numbers in decimal; other kinds and a missing key "".
std::string paramText(const clsTreeNode& node, const KeyRecord* key) {
  const Value* value = node.param(key);
  if (!value) return {};
  if (const auto* text = std::get_if<std::string>(value)) return *text;
  if (const auto* number = std::get_if<int32_t>(value)) return std::to_string(*number);
  if (const auto* real = std::get_if<double>(value)) {
    // Whole numbers lose their decimals: 3.0 gives "3", but 2.5 gives "2.500000". The finite test
    // and the bound keep the cast within the range of long long.
    if (std::isfinite(*real) && *real == std::floor(*real) && std::fabs(*real) < 1e15)
      return std::to_string(static_cast<long long>(*real));
    return std::to_string(*real);
  }
  return {};
}

}  // namespace

std::string nodeCaption(const clsTreeNode& node) {
  std::string caption = paramText(node, keys::Documentation);
  return caption.empty() ? node.sItem : caption;
}

std::string nodeTextValue(const clsTreeNode& node) { return paramText(node, keys::TextValue); }

std::string nodeCheckMessage(const clsTreeNode& node) {
  return itemContainsErrors(node) ? paramText(node, keys::CheckNodeResultStr) : std::string();
}

bool itemContainsErrors(const clsTreeNode& item) {
  const Value* result = item.param(keys::CheckNodeResultBool);
  // A node without a result counts as free of errors.
  if (!result) return false;
  if (const auto* flag = std::get_if<bool>(result)) return !*flag;
  if (auto number = numberOf(*result)) return *number == 0;
  if (const auto* text = std::get_if<std::string>(result))
    return *text == "False" || *text == "false" || *text == "0";
  return false;
}

std::string imageKey(ImageBase base, bool deleted, bool hasErrors) {
  std::string key;
  switch (base) {
    case ImageBase::Edit:
      key = "EDIT";
      break;
    case ImageBase::ClosedFolder:
      key = "CLOSED_FOLDER";
      break;
    case ImageBase::OpenedFolder:
      key = "OPENED_FOLDER";
      break;
  }
  // Deletion hides the error mark: a deleted group with errors gets "CLOSED_FOLDER_DELETED", so
  // isErrorImage is false for it.
  if (deleted) return key + "_DELETED";
  if (hasErrors) return key + "_ERR";
  return key;
}

std::string treeImageKey(const clsTreeNode& node, bool expandedImage, bool deleted) {
  const bool group = !node.Children.empty();
  if (!group)
    return expandedImage ? std::string()
                         : imageKey(ImageBase::Edit, deleted, itemContainsErrors(node));
  return imageKey(expandedImage ? ImageBase::OpenedFolder : ImageBase::ClosedFolder, deleted,
                  itemContainsErrors(node));
}

std::string rowImageKey(const clsTreeNode& node, bool deleted) {
  return treeImageKey(node, false, deleted);
}

bool isValueImage(std::string_view key) { return key.starts_with("EDIT"); }
// An "OPENED_FOLDER" key does not match. Row keys never contain it, because rowImageKey asks for
// the unexpanded picture.
bool isGroupImage(std::string_view key) { return key.starts_with("CLOSED_FOLDER"); }
bool isErrorImage(std::string_view key) { return key.ends_with("_ERR"); }

std::string treeNodeKey(int32_t n) { return "Index_" + std::to_string(n); }

int32_t treeNodeNumber(std::string_view key) {
  const std::size_t underscore = key.find('_');
  if (underscore == std::string_view::npos) return 0;
  std::string_view digits = key.substr(underscore + 1);
  int32_t n = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  // The whole rest must be a number that fits: "Index_12" gives 12, while "Index_12a", "Index_"
  // and an overflowing number give 0.
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return n;
}

void TreeNumbering::clear() {
  m_root = nullptr;
  m_count = 0;
  m_firstIndex = 0;
  m_lastIndex = -1;
  m_topNodes.clear();
  m_topNumbers.clear();
  // The arrays of a large tree go back to the allocator here, not when the next one is made.
  m_numbered = false;
  m_nodes = std::vector<clsTreeNode*>{nullptr};
  m_parent = std::vector<int32_t>{0};
  m_first = std::vector<int32_t>{0, 0};
  m_children = std::vector<int32_t>();
  m_byIndex = std::vector<int32_t>();
}

namespace {

int32_t shownChildCount(const clsTreeNode& node) {
  int32_t count = 0;
  // Entries without a node are not counted; build skips them too, so the rows have no gaps.
  for (const auto& entry : node.Children)
    if (entry.value) ++count;
  return count;
}

}  // namespace

void TreeNumbering::build(clsTreeNode* root,
                          const std::function<void(const clsTreeNode&)>& eachNode) {
  clear();
  if (!root) return;
  m_root = root;
  // Pre-order over an explicit stack, so that a deep document cannot exhaust the call stack:
  // the count, the range of lIndex values and the top-level nodes.
  struct Pending {
    clsTreeNode* node;
    bool top;
  };
  std::vector<Pending> stack;
  const auto push = [&stack](clsTreeNode& node, bool top) {
    for (std::size_t i = node.Children.count(); i >= 1; --i)
      if (clsTreeNode* child = node.Children.item(i).get()) stack.push_back({child, top});
  };
  push(*root, true);
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    ++m_count;
    if (next.top) {
      m_topNodes.push_back(next.node);
      m_topNumbers.push_back(m_count);
    }
    if (const int32_t lIndex = next.node->lIndex; lIndex >= 0) {
      if (m_lastIndex < m_firstIndex) {
        m_firstIndex = m_lastIndex = lIndex;
      } else {
        m_firstIndex = std::min(m_firstIndex, lIndex);
        m_lastIndex = std::max(m_lastIndex, lIndex);
      }
    }
    if (eachNode) eachNode(*next.node);
    push(*next.node, false);
  }
}

void TreeNumbering::numberAll() const {
  if (m_numbered || !m_root) return;
  m_numbered = true;
  const auto nodes = static_cast<std::size_t>(m_count);
  m_nodes.reserve(nodes + 1);
  m_parent.reserve(nodes + 1);
  m_first.reserve(nodes + 2);
  m_children.reserve(nodes);
  if (m_lastIndex >= m_firstIndex)
    m_byIndex.assign(static_cast<std::size_t>(m_lastIndex - m_firstIndex) + 1, 0);
  // Each node's children get a range of slots when the node is numbered; a child fills its slot
  // when it is numbered in turn.
  struct Pending {
    clsTreeNode* node;
    int32_t parent;
    int32_t row;
  };
  std::vector<Pending> stack;
  auto open = [this, &stack](clsTreeNode& node, int32_t number) {
    const int32_t count = shownChildCount(node);
    m_children.resize(m_children.size() + static_cast<std::size_t>(count), 0);
    m_first.back() = static_cast<int32_t>(m_children.size());
    int32_t row = count;
    for (std::size_t i = node.Children.count(); i >= 1; --i)
      if (clsTreeNode* child = node.Children.item(i).get()) stack.push_back({child, number, --row});
  };
  open(*m_root, 0);
  while (!stack.empty()) {
    const Pending next = stack.back();
    stack.pop_back();
    const auto n = static_cast<int32_t>(m_nodes.size());
    m_nodes.push_back(next.node);
    m_parent.push_back(next.parent);
    m_first.push_back(m_first.back());
    m_children[static_cast<std::size_t>(m_first[next.parent] + next.row)] = n;
    if (next.node->lIndex >= 0) {
      int32_t& slot = m_byIndex[static_cast<std::size_t>(next.node->lIndex - m_firstIndex)];
      if (slot == 0) slot = n;
    }
    open(*next.node, n);
  }
}

int32_t TreeNumbering::topRow(int32_t n) const {
  if (m_numbered) return -1;
  const auto at = std::lower_bound(m_topNumbers.begin(), m_topNumbers.end(), n);
  return at != m_topNumbers.end() && *at == n ? static_cast<int32_t>(at - m_topNumbers.begin())
                                              : -1;
}

clsTreeNode* TreeNumbering::node(int32_t n) const {
  if (!contains(n)) return nullptr;
  if (const int32_t top = topRow(n); top >= 0) return m_topNodes[static_cast<std::size_t>(top)];
  numberAll();
  return m_nodes[static_cast<std::size_t>(n)];
}

int32_t TreeNumbering::parent(int32_t n) const {
  if (!contains(n) || topRow(n) >= 0) return 0;
  numberAll();
  return m_parent[static_cast<std::size_t>(n)];
}

int32_t TreeNumbering::row(int32_t n) const {
  if (!contains(n)) return -1;
  if (const int32_t top = topRow(n); top >= 0) return top;
  numberAll();
  const int32_t p = m_parent[static_cast<std::size_t>(n)];
  const auto begin = m_children.begin() + m_first[static_cast<std::size_t>(p)];
  const auto end = m_children.begin() + m_first[static_cast<std::size_t>(p) + 1];
  return static_cast<int32_t>(std::lower_bound(begin, end, n) - begin);
}

int32_t TreeNumbering::childCount(int32_t n) const {
  if (n < 0 || n > count()) return 0;
  if (!m_numbered) {
    if (n == 0) return static_cast<int32_t>(m_topNodes.size());
    if (const int32_t top = topRow(n); top >= 0)
      return shownChildCount(*m_topNodes[static_cast<std::size_t>(top)]);
  }
  numberAll();
  return m_first[static_cast<std::size_t>(n) + 1] - m_first[static_cast<std::size_t>(n)];
}

int32_t TreeNumbering::child(int32_t n, int32_t row) const {
  if (row < 0 || row >= childCount(n)) return 0;
  if (n == 0 && !m_numbered) return m_topNumbers[static_cast<std::size_t>(row)];
  numberAll();
  return m_children[static_cast<std::size_t>(m_first[static_cast<std::size_t>(n)] + row)];
}

int32_t TreeNumbering::numberOfIndex(int32_t lIndex) const {
  if (lIndex < m_firstIndex || lIndex > m_lastIndex) return 0;
  // The first node holds its lIndex in any case; any other may share it with one before it.
  if (!m_numbered && m_topNodes.front()->lIndex == lIndex) return 1;
  numberAll();
  return m_byIndex[static_cast<std::size_t>(lIndex - m_firstIndex)];
}

int32_t TreeNumbering::numberOf(const clsTreeNode& node) const {
  if (&node == m_root) return 0;
  const int32_t n = numberOfIndex(node.lIndex);
  return n > 0 && this->node(n) == &node ? n : 0;
}

int listColumnWidth(int available, int margin, int columns) {
  if (columns <= 0) return 0;
  const double width = static_cast<double>(available - margin) / columns;
  // With 520 available, a margin of 20 and 3 columns, 166.67 becomes 167; the columns then total
  // 501, so rounding can exceed the room slightly.
  return width > 0 ? static_cast<int>(std::lround(width)) : 0;
}

int columnAt(const std::vector<int>& widths, int x) {
  int right = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    right += widths[i];
    // The right edge belongs to its column: for widths {100, 50}, x = 100 gives 0, 101 gives 1 and
    // 151 falls through to 0.
    if (right >= x) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace ostrel::viewer
