#pragma once
// The ordered keyed collection: items keep their insertion order and are reached by 1-based
// position or by a string key. Keys are compared by Unicode case folding; adding under a key
// that is present fails and changes nothing, so the first item under a key stands.
// Lookups by key are constant time: small collections compare keys directly, larger ones keep
// a hash index.
//
// Keys are interned: every distinct key text is stored once for the process, with its folded
// form and hash, and an entry holds a pointer to it. The trees repeat a small vocabulary of
// keys (parameter names, element names) over many nodes, so this keeps entries small and
// comparisons cheap.

#include "platform/text/unicode.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel {

// An interned key: the text as given, its folded form and the hash of the folded form.
struct KeyRecord {
  std::string key;
  std::string folded;
  std::size_t hash = 0;
  uint32_t foldedId = 0;  // the same for every key with this folded form; small for early keys
};

// The one record of a key text; stable for the life of the process. Thread-safe.
const KeyRecord* internKey(std::string_view key);

namespace collection_detail {

std::size_t foldedHash(std::string_view folded);

inline bool isAsciiKey(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

// Whether an ASCII key folds to the given folded text.
inline bool foldsTo(std::string_view asciiKey, const std::string& folded) {
  if (asciiKey.size() != folded.size()) return false;
  for (std::size_t i = 0; i < asciiKey.size(); ++i) {
    char c = asciiKey[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != folded[i]) return false;
  }
  return true;
}

// The folded form of a key looked up, built without allocating for short ASCII keys. The
// folded view points into the query itself, so a query is used where it is made and is neither
// copied nor moved.
class FoldedQuery {
public:
  explicit FoldedQuery(std::string_view key);
  FoldedQuery(const FoldedQuery&) = delete;
  FoldedQuery& operator=(const FoldedQuery&) = delete;
  FoldedQuery(FoldedQuery&&) = delete;
  FoldedQuery& operator=(FoldedQuery&&) = delete;

  std::string_view folded() const { return m_folded; }
  // Computed on first use: small collections compare texts and need no hash.
  std::size_t hash() const {
    if (!m_hashed) {
      m_hash = foldedHash(m_folded);
      m_hashed = true;
    }
    return m_hash;
  }
  bool matches(const KeyRecord* record) const { return record->folded == m_folded; }

private:
  char m_buffer[64];
  std::string m_storage;
  std::string_view m_folded;
  mutable std::size_t m_hash = 0;
  mutable bool m_hashed = false;
};

// The vector of a collection's entries: the operations the collections use, in two words
// rather than three. A document tree has a collection of children and one of parameters per
// node, hundreds of thousands of them, mostly small; the parameters' collection then fits a
// smaller class of the allocator.
template <class T>
class CompactVector {
  static_assert(std::is_nothrow_move_constructible_v<T>, "entries move without failing");

public:
  CompactVector() = default;
  CompactVector(const CompactVector& other) {
    reallocate(other.m_size);
    std::uninitialized_copy(other.begin(), other.end(), m_data);
    m_size = other.m_size;
  }
  CompactVector& operator=(const CompactVector& other) {
    if (this != &other) {
      CompactVector copy(other);
      swap(copy);
    }
    return *this;
  }
  CompactVector(CompactVector&& other) noexcept { swap(other); }
  CompactVector& operator=(CompactVector&& other) noexcept {
    CompactVector moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~CompactVector() {
    clear();
    std::allocator<T>().deallocate(m_data, m_capacity);
  }

  void swap(CompactVector& other) noexcept {
    std::swap(m_data, other.m_data);
    std::swap(m_size, other.m_size);
    std::swap(m_capacity, other.m_capacity);
  }

  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  T& operator[](std::size_t i) { return m_data[i]; }
  const T& operator[](std::size_t i) const { return m_data[i]; }
  T* begin() { return m_data; }
  T* end() { return m_data + m_size; }
  const T* begin() const { return m_data; }
  const T* end() const { return m_data + m_size; }

  void pushBack(T value) {
    if (m_size == m_capacity) reallocate(m_capacity == 0 ? 1 : std::size_t{m_capacity} * 2);
    ::new (static_cast<void*>(m_data + m_size)) T(std::move(value));
    ++m_size;
  }
  void reserve(std::size_t n) {
    if (n > m_capacity) reallocate(n);
  }
  void shrinkToFit() {
    if (m_capacity > m_size) reallocate(m_size);
  }
  void erase(T* position) {
    std::move(position + 1, end(), position);
    --m_size;
    m_data[m_size].~T();
  }
  void clear() {
    std::destroy(begin(), end());
    m_size = 0;
  }

private:
  void reallocate(std::size_t capacity) {
    if (capacity > std::numeric_limits<uint32_t>::max()) throw std::length_error("CompactVector");
    T* data = capacity == 0 ? nullptr : std::allocator<T>().allocate(capacity);
    std::uninitialized_move(begin(), end(), data);
    std::destroy(begin(), end());
    std::allocator<T>().deallocate(m_data, m_capacity);
    m_data = data;
    m_capacity = static_cast<uint32_t>(capacity);
  }

  T* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_capacity = 0;
};

}  // namespace collection_detail

template <class T>
class KeyedCollection {
public:
  struct Entry {
    const KeyRecord* record = nullptr;  // null for an item added without a key
    T value;

    // The key as given; empty for an item added without a key.
    const std::string& key() const {
      static const std::string none;
      return record ? record->key : none;
    }
  };

  KeyedCollection() = default;
  KeyedCollection(const KeyedCollection& other) { *this = other; }
  KeyedCollection& operator=(const KeyedCollection& other) {
    if (this == &other) return *this;
    m_entries = other.m_entries;
    rebuildIndex();
    return *this;
  }
  KeyedCollection(KeyedCollection&&) noexcept = default;
  KeyedCollection& operator=(KeyedCollection&&) noexcept = default;

  // Appends the item; with a non-empty key that is already present nothing changes and the
  // result is false.
  bool add(T value, std::string_view key = {}) {
    return add(std::move(value), key.empty() ? nullptr : internKey(key));
  }

  // The same with an interned key (null: no key).
  bool add(T value, const KeyRecord* record) {
    if (!record) {
      m_entries.pushBack(Entry{nullptr, std::move(value)});
      return true;
    }
    if (findRecord(record) != npos) return false;
    m_entries.pushBack(Entry{record, std::move(value)});
    noteKey(record);
    index(m_entries.size() - 1);
    return true;
  }

  void reserve(std::size_t n) { m_entries.reserve(n); }
  // Gives back the room reserved beyond the entries (a collection that is complete).
  void shrinkToFit() { m_entries.shrinkToFit(); }
  std::size_t count() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }

  // 1-based position; the caller keeps 1 <= position <= count().
  T& item(std::size_t position) { return m_entries[position - 1].value; }
  const T& item(std::size_t position) const { return m_entries[position - 1].value; }
  const std::string& keyAt(std::size_t position) const { return m_entries[position - 1].key(); }

  // The item under an interned key, or nullptr.
  const T* find(const KeyRecord* record) const {
    std::size_t i = findRecord(record);
    return i == npos ? nullptr : &m_entries[i].value;
  }
  bool contains(const KeyRecord* record) const { return findRecord(record) != npos; }

  // The item under a key already folded, or nullptr.
  const T* find(const collection_detail::FoldedQuery& query) const {
    std::size_t i = position(query);
    return i == npos ? nullptr : &m_entries[i].value;
  }

  // The item under the key, or nullptr.
  T* find(std::string_view key) {
    std::size_t i = position(key);
    return i == npos ? nullptr : &m_entries[i].value;
  }
  const T* find(std::string_view key) const {
    std::size_t i = position(key);
    return i == npos ? nullptr : &m_entries[i].value;
  }
  bool contains(std::string_view key) const { return position(key) != npos; }

  // Removes the item at a 1-based position.
  void remove(std::size_t position) {
    m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(position - 1));
    rebuildIndex();
  }
  void clear() {
    m_entries.clear();
    m_index.reset();
    m_keyMask = 0;
  }

  auto begin() { return m_entries.begin(); }
  auto end() { return m_entries.end(); }
  auto begin() const { return m_entries.begin(); }
  auto end() const { return m_entries.end(); }

private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static constexpr std::size_t kIndexThreshold = 12;
  using Index = std::unordered_multimap<std::size_t, std::size_t>;

  std::size_t position(std::string_view key) const {
    if (key.empty()) return npos;
    if (!m_index && collection_detail::isAsciiKey(key)) {
      // The common case: a short scan that folds the key on the fly.
      for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].record && collection_detail::foldsTo(key, m_entries[i].record->folded))
          return i;
      return npos;
    }
    return position(collection_detail::FoldedQuery(key));
  }

  std::size_t position(const collection_detail::FoldedQuery& query) const {
    if (query.folded().empty()) return npos;
    if (!m_index) {
      for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].record && query.matches(m_entries[i].record)) return i;
      return npos;
    }
    auto [first, last] = m_index->equal_range(query.hash());
    for (auto it = first; it != last; ++it)
      if (query.matches(m_entries[it->second].record)) return it->second;
    return npos;
  }

  static bool sameKey(const KeyRecord* a, const KeyRecord* b) { return a->foldedId == b->foldedId; }

  // Keys whose folded id is below 64 are noted in a mask, so that looking up a key that is
  // not there (the common case for the engine's own keys) needs no scan.
  static constexpr uint32_t kMaskedIds = 64;
  void noteKey(const KeyRecord* record) {
    if (record->foldedId < kMaskedIds) m_keyMask |= uint64_t{1} << record->foldedId;
  }
  bool maybeHas(const KeyRecord* record) const {
    return record->foldedId >= kMaskedIds || ((m_keyMask >> record->foldedId) & 1) != 0;
  }

  std::size_t findRecord(const KeyRecord* record) const {
    if (!record || !maybeHas(record)) return npos;
    if (!m_index) {
      for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].record && sameKey(m_entries[i].record, record)) return i;
      return npos;
    }
    auto [first, last] = m_index->equal_range(record->hash);
    for (auto it = first; it != last; ++it)
      if (sameKey(m_entries[it->second].record, record)) return it->second;
    return npos;
  }

  void index(std::size_t i) {
    if (m_index) {
      m_index->emplace(m_entries[i].record->hash, i);
    } else if (m_entries.size() >= kIndexThreshold) {
      rebuildIndex();
    }
  }

  void rebuildIndex() {
    m_keyMask = 0;
    for (const Entry& e : m_entries)
      if (e.record) noteKey(e.record);
    m_index.reset();
    if (m_entries.size() < kIndexThreshold) return;
    m_index = std::make_unique<Index>();
    m_index->reserve(m_entries.size() * 2);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
      if (m_entries[i].record) m_index->emplace(m_entries[i].record->hash, i);
  }

  collection_detail::CompactVector<Entry> m_entries;
  std::unique_ptr<Index> m_index;
  uint64_t m_keyMask = 0;
};

}  // namespace ostrel
