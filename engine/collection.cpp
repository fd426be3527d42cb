#include "engine/collection.h"

#include <mutex>
#include <shared_mutex>

namespace ostrel {
namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Every key text interned so far. Records are never freed: the vocabulary of keys is that of
// the schemas and parameters read, small and bounded by them.
struct InternTable {
  std::shared_mutex mutex;
  std::unordered_map<std::string_view, std::unique_ptr<KeyRecord>> records;
  std::unordered_map<std::string, uint32_t> foldedIds;  // folded text -> its id
};

InternTable& table() {
  static InternTable* instance = new InternTable;  // lives to the end of the process
  return *instance;
}

}  // namespace

namespace collection_detail {

std::size_t foldedHash(std::string_view folded) {
  std::uint64_t h = 1469598103934665603ull;
  for (unsigned char c : folded) {
    h ^= c;
    h *= 1099511628211ull;
  }
  return static_cast<std::size_t>(h);
}

FoldedQuery::FoldedQuery(std::string_view key) {
  if (key.size() <= sizeof m_buffer && isAsciiKey(key)) {
    for (std::size_t i = 0; i < key.size(); ++i) m_buffer[i] = lower(key[i]);
    m_folded = std::string_view(m_buffer, key.size());
  } else {
    m_storage = text::foldCase(key);
    m_folded = m_storage;
  }
}

}  // namespace collection_detail

const KeyRecord* internKey(std::string_view key) {
  // Each thread keeps the records it has met, so the shared table is locked only for keys new
  // to the thread.
  thread_local std::unordered_map<std::string_view, const KeyRecord*> seen;
  if (auto it = seen.find(key); it != seen.end()) return it->second;

  InternTable& t = table();
  const KeyRecord* record = nullptr;
  {
    std::shared_lock lock(t.mutex);
    if (auto it = t.records.find(key); it != t.records.end()) record = it->second.get();
  }
  if (!record) {
    std::unique_lock lock(t.mutex);
    auto it = t.records.find(key);
    if (it == t.records.end()) {
      auto made = std::make_unique<KeyRecord>();
      made->key = std::string(key);
      const collection_detail::FoldedQuery folded(key);
      made->folded = std::string(folded.folded());
      made->hash = folded.hash();
      auto id = t.foldedIds.emplace(made->folded, static_cast<uint32_t>(t.foldedIds.size())).first;
      made->foldedId = id->second;
      std::string_view view = made->key;
      it = t.records.emplace(view, std::move(made)).first;
    }
    record = it->second.get();
  }
  seen.emplace(record->key, record);
  return record;
}

}  // namespace ostrel
