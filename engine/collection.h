#pragma once
// The ordered keyed collection: items keep their insertion order and are reached by 1-based
// position or by a string key. Keys are compared by Unicode case folding; adding under a key
// that is present fails and changes nothing, so the first item under a key stands.
// Lookups by key are constant time: small collections compare folded keys directly, larger
// ones keep a hash index.

#include "platform/text/unicode.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ostrel {

template <class T>
class KeyedCollection {
public:
  struct Entry {
    std::string key;     // as given; empty for an item added without a key
    std::string folded;  // folded key, for lookups
    T value;
  };

  // Appends the item; with a non-empty key that is already present nothing changes and the
  // result is false.
  bool add(T value, std::string_view key = {}) {
    std::string folded;
    if (!key.empty()) {
      folded = text::foldCase(key);
      if (findFolded(folded) != npos) return false;
    }
    m_entries.push_back(Entry{std::string(key), std::move(folded), std::move(value)});
    if (!key.empty()) index(m_entries.size() - 1);
    return true;
  }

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
    m_index.clear();
  }

  auto begin() { return m_entries.begin(); }
  auto end() { return m_entries.end(); }
  auto begin() const { return m_entries.begin(); }
  auto end() const { return m_entries.end(); }

private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);
  static constexpr std::size_t kIndexThreshold = 12;

  std::size_t position(std::string_view key) const {
    if (key.empty()) return npos;
    return findFolded(text::foldCase(key));
  }

  std::size_t findFolded(const std::string& folded) const {
    if (m_entries.size() < kIndexThreshold) {
      for (std::size_t i = 0; i < m_entries.size(); ++i)
        if (!m_entries[i].folded.empty() && m_entries[i].folded == folded) return i;
      return npos;
    }
    auto it = m_index.find(folded);
    return it == m_index.end() ? npos : it->second;
  }

  void index(std::size_t i) {
    if (m_entries.size() < kIndexThreshold) return;
    if (m_entries.size() == kIndexThreshold) {
      rebuildIndex();
      return;
    }
    m_index.emplace(m_entries[i].folded, i);
  }

  void rebuildIndex() {
    m_index.clear();
    if (m_entries.size() < kIndexThreshold) return;
    for (std::size_t i = 0; i < m_entries.size(); ++i)
      if (!m_entries[i].folded.empty()) m_index.emplace(m_entries[i].folded, i);
  }

  std::vector<Entry> m_entries;
  std::unordered_map<std::string, std::size_t> m_index;
};

}  // namespace ostrel
