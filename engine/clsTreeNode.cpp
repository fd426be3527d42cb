/*
 * Links nodes into a tree, numbers them from a counter the caller shares between nodes, and walks,
 * searches and tears the tree down. Init sets the parent link and the 1-based child position that
 * NextSibling and NextByOrder rely on later. Parents own children through counted references,
 * while the link upward owns nothing, so Terminate has to cut it. Parameter collections may be
 * shared by several nodes, so adding to or clearing one shows in all of them.
 */
#include "engine/clsTreeNode.h"

#include <utility>
#include <vector>

namespace ostrel {

clsTreeNode::~clsTreeNode() { Terminate(); }

void clsTreeNode::Init(clsTreeNode* ctnInitParent, std::string sInitItem, int32_t& lGlobalIndex,
                       std::string sInitKeyInParent, ParamsPtr collInitParams) {
  sItem = std::move(sInitItem);
  lIndex = lGlobalIndex;
  ++lGlobalIndex;
  sKeyInParent = sInitKeyInParent;
  collParams = std::move(collInitParams);
  if (!ctnInitParent) return;
  Parent = ctnInitParent;
  // The temporary reference is why the node must already be held: if the key is taken, its release
  // would otherwise drop the count to zero and delete this node in the middle of Init.
  ctnInitParent->Children.add(NodePtr(this), sKeyInParent.record());
  lIndexAsChild = static_cast<int32_t>(ctnInitParent->Children.count());
}

clsTreeNode* clsTreeNode::NextSibling() const {
  if (!Parent) return nullptr;
  // Positions start at 1, so with three children the node at 3 gives next = 4, which is past the
  // count and ends the row.
  auto next = static_cast<std::size_t>(lIndexAsChild) + 1;
  if (lIndexAsChild < 0 || next > Parent->Children.count()) return nullptr;
  return Parent->Children.item(next).get();
}

// Pre-order step: first child, then sibling, then the nearest ancestor's sibling. For root{A{B},
// C}, B leads to A's sibling C. The climb doesn't stop at the node where a caller began, so a walk
// over a subtree needs its own end test.
clsTreeNode* clsTreeNode::NextByOrder() const {
  if (!Children.empty()) return Children.item(1).get();
  if (clsTreeNode* sibling = NextSibling()) return sibling;
  for (const clsTreeNode* up = Parent; up; up = up->Parent)
    if (clsTreeNode* sibling = up->NextSibling()) return sibling;
  return nullptr;
}

// Follows last children down to a leaf. That leaf has the highest index only if nodes were
// numbered in pre-order, each subtree finished before the next sibling.
int32_t clsTreeNode::CalculateMaxIndex() const {
  const clsTreeNode* node = this;
  while (!node->Children.empty()) node = node->Children.item(node->Children.count()).get();
  return node->lIndex;
}

clsTreeNode* clsTreeNode::SearchByIndex(int32_t index) {
  if (lIndex == index) return this;
  for (auto& child : Children)
    if (child.value->lIndex == index) return child.value.get();
  for (auto& child : Children)
    if (clsTreeNode* hit = child.value->SearchByIndex(index)) return hit;
  return nullptr;
}

namespace {

// Splits at every separator; an empty text gives no parts.
std::vector<std::string_view> splitPath(std::string_view path, char separator) {
  // The parts are views into path and must not outlive it. "a//b" gives "a", "" and "b".
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  std::size_t start = 0;
  while (true) {
    std::size_t pos = path.find(separator, start);
    if (pos == std::string_view::npos) {
      parts.push_back(path.substr(start));
      break;
    }
    parts.push_back(path.substr(start, pos - start));
    start = pos + 1;
  }
  return parts;
}

}  // namespace

// An empty path returns this node itself, whereas SelectNodes returns nothing for one.
clsTreeNode* clsTreeNode::SelectSingleNode(std::string_view sPath) {
  clsTreeNode* node = this;
  for (std::string_view part : splitPath(sPath, '/')) {
    clsTreeNode* next = nullptr;
    for (auto& child : node->Children)
      if (child.value->sItem == part) {
        next = child.value.get();
        break;
      }
    if (!next) return nullptr;
    node = next;
  }
  return node;
}

std::vector<clsTreeNode*> clsTreeNode::SelectNodes(std::string_view sPath) {
  std::vector<clsTreeNode*> selection;
  auto parts = splitPath(sPath, '\\');
  if (parts.empty()) return selection;
  selection.push_back(this);
  for (std::string_view part : parts) {
    std::vector<clsTreeNode*> next;
    for (clsTreeNode* node : selection)
      for (auto& child : node->Children)
        if (child.value->sItem == part) next.push_back(child.value.get());
    selection = std::move(next);
  }
  return selection;
}

void clsTreeNode::Terminate() {
  // Children are released without recursion on the call stack, so a deep tree cannot
  // overflow it.
  std::vector<NodePtr> pending;
  for (auto& child : Children) pending.push_back(std::move(child.value));
  Children.clear();
  while (!pending.empty()) {
    NodePtr node = std::move(pending.back());
    pending.pop_back();
    // Children move to the list before their parent is released, so its destructor finds none and
    // doesn't recurse. A node still referenced elsewhere survives, but without children,
    // parameters or parent.
    for (auto& child : node->Children) pending.push_back(std::move(child.value));
    node->Children.clear();
    if (node->collParams) node->collParams->clear();
    node->collParams.reset();
    node->Parent = nullptr;
  }
  if (collParams) collParams->clear();
  collParams.reset();
  Parent = nullptr;
}

const Value* clsTreeNode::param(std::string_view key) const {
  return collParams ? std::as_const(*collParams).find(key) : nullptr;
}

const Value* clsTreeNode::param(const KeyRecord* key) const {
  return collParams ? std::as_const(*collParams).find(key) : nullptr;
}

std::string clsTreeNode::textParam(const KeyRecord* key) const {
  const Value* value = param(key);
  const auto* text = value != nullptr ? std::get_if<std::string>(value) : nullptr;
  return text != nullptr ? *text : std::string();
}

bool clsTreeNode::addParam(const KeyRecord* key, Value value) {
  if (!collParams) collParams = std::make_shared<ParamCollection>();
  return collParams->add(std::move(value), key);
}

bool clsTreeNode::addParam(std::string_view key, Value value) {
  if (!collParams) collParams = std::make_shared<ParamCollection>();
  return collParams->add(std::move(value), key);
}

}  // namespace ostrel
