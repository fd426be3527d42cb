#pragma once
// The parameter collection of a tree node: an ordered keyed collection of values that may
// begin with a shared, read-only layer. Document nodes take the restriction values of their
// schema node this way: every document node of one schema node shares one layer, built once,
// and only the node's own parameters are stored per node. To its users it is one collection:
// the shared entries come first, in their order, then the node's own; a key of the shared
// layer cannot be added again; changing or removing a shared entry gives the node its own copy
// of the layer first.

#include "engine/collection.h"
#include "engine/value.h"

#include <cstddef>
#include <iterator>
#include <memory>
#include <string_view>

namespace ostrel {

class ParamCollection {
public:
  using Layer = KeyedCollection<Value>;
  using Entry = Layer::Entry;

  ParamCollection() = default;
  explicit ParamCollection(std::shared_ptr<const Layer> shared) : m_shared(std::move(shared)) {}

  bool add(Value value, std::string_view key = {}) {
    if (!key.empty() && m_shared && m_shared->contains(key)) return false;
    return m_own.add(std::move(value), key);
  }
  bool add(Value value, const KeyRecord* record) {
    if (record && m_shared && m_shared->contains(record)) return false;
    return m_own.add(std::move(value), record);
  }
  void reserve(std::size_t n) { m_own.reserve(n); }

  std::size_t count() const { return sharedCount() + m_own.count(); }
  bool empty() const { return count() == 0; }

  const Value& item(std::size_t position) const { return entryAt(position).value; }
  Value& item(std::size_t position) {
    ownLayer();
    return m_own.item(position);
  }
  const std::string& keyAt(std::size_t position) const { return entryAt(position).key(); }

  const Value* find(std::string_view key) const {
    if (m_shared)
      if (const Value* v = m_shared->find(key)) return v;
    return m_own.find(key);
  }
  const Value* find(const KeyRecord* record) const {
    if (m_shared)
      if (const Value* v = m_shared->find(record)) return v;
    return m_own.find(record);
  }
  Value* find(std::string_view key) {
    if (m_shared && m_shared->contains(key)) ownLayer();
    return m_own.find(key);
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }

  void remove(std::size_t position) {
    ownLayer();
    m_own.remove(position);
  }
  void clear() {
    m_shared.reset();
    m_own.clear();
  }

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator(const ParamCollection* owner, std::size_t position) : m_owner(owner), m_position(position) {}
    reference operator*() const { return m_owner->entryAt(m_position); }
    pointer operator->() const { return &m_owner->entryAt(m_position); }
    const_iterator& operator++() {
      ++m_position;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return m_position == other.m_position; }
    bool operator!=(const const_iterator& other) const { return m_position != other.m_position; }

  private:
    const ParamCollection* m_owner;
    std::size_t m_position;  // 1-based
  };
  const_iterator begin() const { return {this, 1}; }
  const_iterator end() const { return {this, count() + 1}; }

private:
  std::size_t sharedCount() const { return m_shared ? m_shared->count() : 0; }

  const Entry& entryAt(std::size_t position) const {
    const std::size_t shared = sharedCount();
    if (position <= shared) return *std::next(m_shared->begin(), static_cast<std::ptrdiff_t>(position - 1));
    return *std::next(m_own.begin(), static_cast<std::ptrdiff_t>(position - shared - 1));
  }

  // Turns the shared layer into entries of this collection, keeping the order.
  void ownLayer() {
    if (!m_shared) return;
    Layer merged;
    merged.reserve(m_shared->count() + m_own.count());
    for (const Entry& e : *m_shared) merged.add(e.value, e.key());
    for (Entry& e : m_own) merged.add(std::move(e.value), e.key());
    m_own = std::move(merged);
    m_shared.reset();
  }

  std::shared_ptr<const Layer> m_shared;
  Layer m_own;
};

}  // namespace ostrel
