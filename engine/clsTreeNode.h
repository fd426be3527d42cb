#pragma once
// The one node type of every tree the engine builds: the mirrors of schema files, the schema
// tree and the document tree. A node owns its children and shares its parameter collection
// with whoever handed it to Init.

#include "engine/collection.h"
#include "engine/param_collection.h"
#include "engine/value.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ostrel {

using ParamsPtr = std::shared_ptr<ParamCollection>;

class clsTreeNode;

// A counted reference to a node. The count lives in the node itself, so that a node can hand
// out a reference to itself (a child attaching itself to its parent) and a tree of many small
// nodes carries no separate control blocks.
class NodePtr {
public:
  NodePtr() = default;
  NodePtr(std::nullptr_t) {}  // NOLINT(google-explicit-constructor)
  explicit NodePtr(clsTreeNode* node);
  NodePtr(const NodePtr& other) : NodePtr(other.m_node) {}
  NodePtr(NodePtr&& other) noexcept : m_node(other.m_node) { other.m_node = nullptr; }
  NodePtr& operator=(NodePtr other) noexcept {
    std::swap(m_node, other.m_node);
    return *this;
  }
  ~NodePtr() { reset(); }

  clsTreeNode* get() const { return m_node; }
  clsTreeNode* operator->() const { return m_node; }
  clsTreeNode& operator*() const { return *m_node; }
  explicit operator bool() const { return m_node != nullptr; }
  void reset();

  friend bool operator==(const NodePtr& a, const NodePtr& b) { return a.m_node == b.m_node; }
  friend bool operator==(const NodePtr& a, std::nullptr_t) { return a.m_node == nullptr; }

private:
  clsTreeNode* m_node = nullptr;
};

using NodeCollection = KeyedCollection<NodePtr>;

// The key a node stands under in its parent's children, held as the collections hold their
// keys (interned, one record per spelling): a document tree has hundreds of thousands of nodes
// and their keys are mostly empty. Reads as the key's text, "" for none.
class NodeKey {
public:
  NodeKey() = default;
  NodeKey& operator=(std::string_view key) {
    m_record = key.empty() ? nullptr : internKey(key);
    return *this;
  }
  const KeyRecord* record() const { return m_record; }
  const std::string& str() const {
    static const std::string none;
    return m_record ? m_record->key : none;
  }
  operator const std::string&() const { return str(); }  // NOLINT(google-explicit-constructor)
  friend bool operator==(const NodeKey& a, std::string_view b) { return a.str() == b; }

private:
  const KeyRecord* m_record = nullptr;
};

class clsTreeNode {
public:
  clsTreeNode() = default;
  ~clsTreeNode();
  clsTreeNode(const clsTreeNode&) = delete;
  clsTreeNode& operator=(const clsTreeNode&) = delete;

  static NodePtr create() { return NodePtr(new clsTreeNode); }

  // The two numbers stand last, beside the reference count, so that the node has no padding:
  // a document tree has hundreds of thousands of nodes.
  std::string sItem;
  NodeKey sKeyInParent;
  ParamsPtr collParams;
  clsTreeNode* Parent = nullptr;  // back reference, owns nothing
  NodeCollection Children;
  int32_t lIndexAsChild = 0;
  int32_t lIndex = -1;

  // Takes the counter's value as lIndex and increments it; attaches the node to the parent
  // (under the key when not empty). An append under a key the parent already has fails
  // silently: the node keeps its Parent but is not among the children.
  // The node must be held by a NodePtr (create()).
  void Init(clsTreeNode* ctnInitParent, std::string sInitItem, int32_t& lGlobalIndex,
            std::string sInitKeyInParent, ParamsPtr collInitParams);

  bool Initialized() const { return !sItem.empty() && lIndex >= 0; }
  clsTreeNode* NextSibling() const;
  clsTreeNode* NextByOrder() const;
  int32_t CalculateMaxIndex() const;
  clsTreeNode* SearchByIndex(int32_t index);
  // Path parts separated by "/"; first matching child per part, no backtracking.
  clsTreeNode* SelectSingleNode(std::string_view sPath);
  // Path parts separated by "\"; every match per part. Never null; may be empty.
  std::vector<clsTreeNode*> SelectNodes(std::string_view sPath);
  // Releases the subtree and empties the parameter collection (for every holder).
  void Terminate();

  // Parameter helpers: nullptr when there is no collection or no such key.
  const Value* param(std::string_view key) const;
  const Value* param(const KeyRecord* key) const;
  // A text parameter's text; "" when it is missing or not a text.
  std::string textParam(const KeyRecord* key) const;
  // Adds a parameter, creating the collection when missing; false when the key is present.
  bool addParam(std::string_view key, Value value);
  bool addParam(const KeyRecord* key, Value value);

private:
  friend class NodePtr;
  std::atomic<int32_t> m_references{0};
};

inline NodePtr::NodePtr(clsTreeNode* node) : m_node(node) {
  if (m_node) m_node->m_references.fetch_add(1, std::memory_order_relaxed);
}

inline void NodePtr::reset() {
  clsTreeNode* node = m_node;
  m_node = nullptr;
  if (node && node->m_references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete node;
}

}  // namespace ostrel
