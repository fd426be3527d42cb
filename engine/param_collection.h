#pragma once
// The parameter collection of a tree node: an ordered keyed collection of values that may
// begin with a shared, read-only layer, and may end with another. Document nodes take the
// restriction values of their schema node this way: every document node of one schema node
// shares one layer, built once, and only the node's own parameters are stored per node; the
// element check's results, the same for every element without an error, end the collection as
// a shared layer too. To its users it is one collection: the leading shared entries come first,
// in their order, then the node's own, then the trailing shared ones; a key of a shared layer
// cannot be added again; changing or removing a shared entry, or adding behind a trailing
// layer, gives the node its own copy of the layers first.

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
    ownLayers(m_sharedEnd != nullptr);
    return m_own.add(std::move(value), key);
  }
  bool add(Value value, const KeyRecord* record) {
    if (record && m_shared && m_shared->contains(record)) return false;
    ownLayers(m_sharedEnd != nullptr);
    return m_own.add(std::move(value), record);
  }
  void reserve(std::size_t n) { m_own.reserve(n); }
  // Ends the collection with a shared layer; false (and nothing changes) when it already has one
  // or one of the layer's keys is present.
  bool addSharedEnd(std::shared_ptr<const Layer> layer) {
    if (m_sharedEnd || !layer) return false;
    for (const Entry& e : *layer)
      if (e.record && find(e.record)) return false;
    m_sharedEnd = std::move(layer);
    return true;
  }

  std::size_t count() const { return sharedCount() + m_own.count() + sharedEndCount(); }
  bool empty() const { return count() == 0; }

  const Value& item(std::size_t position) const { return entryAt(position).value; }
  Value& item(std::size_t position) {
    ownLayers(true);
    return m_own.item(position);
  }
  const std::string& keyAt(std::size_t position) const { return entryAt(position).key(); }

  const Value* find(std::string_view key) const {
    if (m_shared)
      if (const Value* v = m_shared->find(key)) return v;
    if (const Value* v = m_own.find(key)) return v;
    return m_sharedEnd ? m_sharedEnd->find(key) : nullptr;
  }
  const Value* find(const KeyRecord* record) const {
    if (m_shared)
      if (const Value* v = m_shared->find(record)) return v;
    if (const Value* v = m_own.find(record)) return v;
    return m_sharedEnd ? m_sharedEnd->find(record) : nullptr;
  }
  Value* find(std::string_view key) {
    if ((m_shared && m_shared->contains(key)) || (m_sharedEnd && m_sharedEnd->contains(key)))
      ownLayers(true);
    return m_own.find(key);
  }
  bool contains(std::string_view key) const { return find(key) != nullptr; }
  bool contains(const KeyRecord* record) const { return find(record) != nullptr; }

  void remove(std::size_t position) {
    ownLayers(true);
    m_own.remove(position);
  }
  void clear() {
    m_shared.reset();
    m_own.clear();
    m_sharedEnd.reset();
  }

  class const_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Entry;
    using difference_type = std::ptrdiff_t;
    using pointer = const Entry*;
    using reference = const Entry&;

    const_iterator(const ParamCollection* owner, std::size_t position)
        : m_owner(owner), m_position(position) {}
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
  std::size_t sharedEndCount() const { return m_sharedEnd ? m_sharedEnd->count() : 0; }

  const Entry& entryAt(std::size_t position) const {
    const std::size_t shared = sharedCount();
    if (position <= shared)
      return *std::next(m_shared->begin(), static_cast<std::ptrdiff_t>(position - 1));
    const std::size_t own = m_own.count();
    if (position <= shared + own)
      return *std::next(m_own.begin(), static_cast<std::ptrdiff_t>(position - shared - 1));
    return *std::next(m_sharedEnd->begin(),
                      static_cast<std::ptrdiff_t>(position - shared - own - 1));
  }

  // Turns the shared layers into entries of this collection, keeping the order (when asked: an
  // addition needs only the trailing one owned).
  void ownLayers(bool needed) {
    if (!needed || (!m_shared && !m_sharedEnd)) return;
    Layer merged;
    merged.reserve(count());
    if (m_shared)
      for (const Entry& e : *m_shared) merged.add(e.value, e.record);
    for (Entry& e : m_own) merged.add(std::move(e.value), e.record);
    if (m_sharedEnd)
      for (const Entry& e : *m_sharedEnd) merged.add(e.value, e.record);
    m_own = std::move(merged);
    m_shared.reset();
    m_sharedEnd.reset();
  }

  std::shared_ptr<const Layer> m_shared;
  Layer m_own;
  std::shared_ptr<const Layer> m_sharedEnd;
};

}  // namespace ostrel
