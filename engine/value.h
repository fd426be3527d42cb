#pragma once
// The value of a node parameter: text, 32-bit integer, double, boolean or a list of texts.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace ostrel {

// An immutable list of texts whose copies share one storage: the restriction lists that a
// document node takes over from its schema node are never copied element by element.
class StringList {
public:
  StringList() = default;
  StringList(std::vector<std::string> items)  // NOLINT(google-explicit-constructor)
      : m_items(std::make_shared<const std::vector<std::string>>(std::move(items))) {}
  StringList(std::initializer_list<std::string> items)
      : StringList(std::vector<std::string>(items)) {}

  const std::vector<std::string>& items() const { return m_items ? *m_items : noItems(); }
  std::size_t size() const { return items().size(); }
  bool empty() const { return items().empty(); }
  const std::string& operator[](std::size_t i) const { return items()[i]; }
  auto begin() const { return items().begin(); }
  auto end() const { return items().end(); }
  friend bool operator==(const StringList& a, const StringList& b) {
    return a.items() == b.items();
  }

private:
  static const std::vector<std::string>& noItems() {
    static const std::vector<std::string> none;
    return none;
  }
  std::shared_ptr<const std::vector<std::string>> m_items;
};

using Value = std::variant<std::string, int32_t, double, bool, StringList>;

inline bool isText(const Value& v) { return std::holds_alternative<std::string>(v); }

// The number that a numeric value holds; nullopt for texts, booleans and lists.
inline std::optional<double> numberOf(const Value& v) {
  if (const auto* i = std::get_if<int32_t>(&v)) return *i;
  if (const auto* d = std::get_if<double>(&v)) return *d;
  return std::nullopt;
}

}  // namespace ostrel
