#pragma once
// The ordered keyed collection: items keep their insertion order and are reached by 1-based
// position or by a string key. Keys are compared by Unicode case folding; adding under a key
// that is present fails and changes nothing, so the first item under a key stands.
// Lookups by key are constant time: small collections compare keys directly, larger ones keep
// a hash index. ASCII keys are compared without building a folded copy.

#include "platform/text/unicode.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel {

namespace collection_detail {

inline bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}
inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A key in its folded form: ASCII keys are lowered on the fly, others are folded once.
struct FoldedKey {
  std::string_view text;
  bool lowerOnTheFly = true;  // text is ASCII and still needs lowering
  std::string storage;        // folded text of a non-ASCII key

  explicit FoldedKey(std::string_view key) {
    if (isAscii(key)) {
      text = key;
    } else {
      storage = text::foldCase(key);
      text = storage;
      lowerOnTheFly = false;
    }
  }
  char at(std::size_t i) const { return lowerOnTheFly ? lower(text[i]) : text[i]; }
  std::size_t hash() const {
    std::uint64_t h = 1469598103934665603ull;
    for (std::size_t i = 0; i < text.size(); ++i) {
      h ^= static_cast<unsigned char>(at(i));
      h *= 1099511628211ull;
    }
    return static_cast<std::size_t>(h);
  }
};

}  // namespace collection_detail

template <class T>
class KeyedCollection {
public:
  struct Entry {
    std::string key;  // as given; empty for an item added without a key
    T value;
    std::unique_ptr<std::string> foldedKey;  // folded form of a non-ASCII key only

    // The key's folded form as a comparable view.
    bool sameKey(const collection_detail::FoldedKey& other) const {
      if (key.empty()) return false;
      std::string_view mine = foldedKey ? std::string_view(*foldedKey) : std::string_view(key);
      if (mine.size() != other.text.size()) return false;
      for (std::size_t i = 0; i < mine.size(); ++i) {
        char a = foldedKey ? mine[i] : collection_detail::lower(mine[i]);
        if (a != other.at(i)) return false;
      }
      return true;
    }
  };

  KeyedCollection() = default;
  KeyedCollection(const KeyedCollection& other) { *this = other; }
  KeyedCollection& operator=(const KeyedCollection& other) {
    if (this == &other) return *this;
    clear();
    reserve(other.count());
    for (const Entry& e : other) add(e.value, e.key);
    return *this;
  }
  KeyedCollection(KeyedCollection&&) noexcept = default;
  KeyedCollection& operator=(KeyedCollection&&) noexcept = default;

  // Appends the item; with a non-empty key that is already present nothing changes and the
  // result is false.
  bool add(T value, std::string_view key = {}) {
    if (key.empty()) {
      m_entries.push_back(Entry{std::string(), std::move(value), nullptr});
      return true;
    }
    collection_detail::FoldedKey folded(key);
    if (findFolded(folded) != npos) return false;
    std::unique_ptr<std::string> stored;
    if (!folded.lowerOnTheFly) stored = std::make_unique<std::string>(folded.storage);
    m_entries.push_back(Entry{std::string(key), std::move(value), std::move(stored)});
    index(m_entries.size() - 1, folded.hash());
    return true;
  }

  void reserve(std::size_t n) { m_entries.reserve(n); }
  std::size_t count() const { return m_entries.size(); }
  bool empty() const { return m_entries.empty(); }

  // 1-based position; the caller keeps 1 <= position <= count().
  T& item(std::size_t position) { return m_entries[position - 1].value; }
  const T& item(std::size_t position) const { return m_entries[position - 1].value; }
  const std::string& keyAt(std::size_t position) const { return m_entries[position - 1].key; }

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
    return findFolded(collection_detail::FoldedKey(key));
  }

  std::size_t findFolded(const collection_detail::FoldedKey& folded) const {
    if (!m_index) {
      for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (m_entries[i].sameKey(folded)) return i;
      return npos;
    }
    auto [first, last] = m_index->equal_range(folded.hash());
    for (auto it = first; it != last; ++it)
      if (m_entries[it->second].sameKey(folded)) return it->second;
    return npos;
  }

  static std::size_t hashOf(const Entry& e) {
    if (e.foldedKey) return collection_detail::FoldedKey(*e.foldedKey).hash();
    return collection_detail::FoldedKey(e.key).hash();
  }

  void index(std::size_t i, std::size_t hash) {
    if (m_index) {
      m_index->emplace(hash, i);
    } else if (m_entries.size() >= kIndexThreshold) {
      rebuildIndex();
    }
  }

  void rebuildIndex() {
    m_index.reset();
    if (m_entries.size() < kIndexThreshold) return;
    m_index = std::make_unique<Index>();
    m_index->reserve(m_entries.size() * 2);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
      if (!m_entries[i].key.empty()) m_index->emplace(hashOf(m_entries[i]), i);
  }

  std::vector<Entry> m_entries;
  std::unique_ptr<Index> m_index;
};

}  // namespace ostrel
