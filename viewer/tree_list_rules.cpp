#include "viewer/tree_list_rules.h"

#include "engine/clsTreeNode.h"
#include "engine/param_keys.h"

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
    if (std::isfinite(*real) && *real == std::floor(*real) && std::fabs(*real) < 1e15)
      return std::to_string(static_cast<long long>(*real));
    return std::to_string(*real);
  }
  return {};
}

const KeyRecord* treeViewNodeIndexKey() {
  static const KeyRecord* const key = internKey(kTreeViewNodeIndex);
  return key;
}

// Replaces the node's "TreeViewNodeIndex" by n.
void setTreeViewNodeIndex(clsTreeNode& node, int32_t n) {
  if (node.collParams) {
    if (Value* present = node.collParams->find(kTreeViewNodeIndex)) {
      *present = Value(n);
      return;
    }
  }
  node.addParam(treeViewNodeIndexKey(), Value(n));
}

}  // namespace

std::string nodeCaption(const clsTreeNode& node) {
  std::string caption = paramText(node, keys::Documentation);
  return caption.empty() ? node.sItem : caption;
}

std::string nodeTextValue(const clsTreeNode& node) { return paramText(node, keys::TextValue); }

std::string nodeCheckMessage(const clsTreeNode& node) {
  return ItemContainsErrors(node) ? paramText(node, keys::CheckNodeResultStr) : std::string();
}

bool ItemContainsErrors(const clsTreeNode& ctnItem) {
  const Value* result = ctnItem.param(keys::CheckNodeResultBool);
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
    case ImageBase::Edit: key = "EDIT"; break;
    case ImageBase::ClosedFolder: key = "CLOSED_FOLDER"; break;
    case ImageBase::OpenedFolder: key = "OPENED_FOLDER"; break;
  }
  if (deleted) return key + "_DELETED";
  if (hasErrors) return key + "_ERR";
  return key;
}

std::string treeImageKey(const clsTreeNode& node, bool expandedImage, bool deleted) {
  const bool group = !node.Children.empty();
  if (!group) return expandedImage ? std::string() : imageKey(ImageBase::Edit, deleted, ItemContainsErrors(node));
  return imageKey(expandedImage ? ImageBase::OpenedFolder : ImageBase::ClosedFolder, deleted,
                  ItemContainsErrors(node));
}

std::string rowImageKey(const clsTreeNode& node, bool deleted) {
  return treeImageKey(node, false, deleted);
}

bool isValueImage(std::string_view key) { return key.starts_with("EDIT"); }
bool isGroupImage(std::string_view key) { return key.starts_with("CLOSED_FOLDER"); }
bool isErrorImage(std::string_view key) { return key.ends_with("_ERR"); }

std::string treeNodeKey(int32_t n) { return "Index_" + std::to_string(n); }

int32_t treeNodeNumber(std::string_view key) {
  const std::size_t underscore = key.find('_');
  if (underscore == std::string_view::npos) return 0;
  std::string_view digits = key.substr(underscore + 1);
  int32_t n = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return 0;
  return n;
}

int32_t treeViewNodeIndex(const clsTreeNode& node) {
  const Value* value = node.param(treeViewNodeIndexKey());
  if (!value) return 0;
  if (auto number = numberOf(*value)) return static_cast<int32_t>(*number);
  return 0;
}

void TreeNumbering::clear() {
  m_nodes.assign(1, nullptr);
  m_parent.assign(1, 0);
  m_row.assign(1, 0);
  m_first.clear();
  m_children.clear();
  m_byIndex.clear();
}

void TreeNumbering::build(clsTreeNode* root) {
  clear();
  if (!root) return;
  // Pre-order over an explicit stack: a deep document must not exhaust the call stack.
  struct Pending {
    clsTreeNode* node;
    int32_t parent;
  };
  std::vector<Pending> stack;
  auto pushChildren = [&stack](clsTreeNode& node, int32_t number) {
    const std::size_t count = node.Children.count();
    for (std::size_t i = count; i >= 1; --i)
      if (clsTreeNode* child = node.Children.item(i).get())
        stack.push_back({child, number});
  };
  pushChildren(*root, 0);
  std::vector<std::vector<int32_t>> children(1);
  while (!stack.empty()) {
    Pending next = stack.back();
    stack.pop_back();
    const auto n = static_cast<int32_t>(m_nodes.size());
    m_nodes.push_back(next.node);
    m_parent.push_back(next.parent);
    children.emplace_back();
    m_row.push_back(static_cast<int32_t>(children[next.parent].size()));
    children[next.parent].push_back(n);
    setTreeViewNodeIndex(*next.node, n);
    if (next.node->lIndex >= 0) {
      const auto at = static_cast<std::size_t>(next.node->lIndex);
      if (m_byIndex.size() <= at) m_byIndex.resize(at + 1, 0);
      if (m_byIndex[at] == 0) m_byIndex[at] = n;
    }
    pushChildren(*next.node, n);
  }
  m_first.reserve(children.size() + 1);
  for (const std::vector<int32_t>& list : children) {
    m_first.push_back(static_cast<int32_t>(m_children.size()));
    m_children.insert(m_children.end(), list.begin(), list.end());
  }
  m_first.push_back(static_cast<int32_t>(m_children.size()));
}

int32_t TreeNumbering::childCount(int32_t n) const {
  if (n < 0 || n > count() || m_first.empty()) return 0;
  return m_first[n + 1] - m_first[n];
}

int32_t TreeNumbering::child(int32_t n, int32_t row) const {
  if (row < 0 || row >= childCount(n)) return 0;
  return m_children[m_first[n] + row];
}

int32_t TreeNumbering::numberOf(const clsTreeNode& node) const {
  if (node.lIndex < 0 || static_cast<std::size_t>(node.lIndex) >= m_byIndex.size()) return 0;
  const int32_t n = m_byIndex[node.lIndex];
  return m_nodes[n] == &node ? n : 0;
}

int listColumnWidth(int available, int margin, int columns) {
  if (columns <= 0) return 0;
  const double width = static_cast<double>(available - margin) / columns;
  return width > 0 ? static_cast<int>(std::lround(width)) : 0;
}

int columnAt(const std::vector<int>& widths, int x) {
  int right = 0;
  for (std::size_t i = 0; i < widths.size(); ++i) {
    right += widths[i];
    if (right >= x) return static_cast<int>(i);
  }
  return 0;
}

}  // namespace ostrel::viewer
