#pragma once
// The restrictions an element's text is checked against, read from its parameters at once.
// The document reader reads them once per schema node (every document node of one schema node
// has the same), a check of one node reads them from that node.

#include "engine/data_type.h"
#include "engine/exact_rules.h"
#include "engine/number_reading.h"
#include "engine/param_keys.h"
#include "engine/value.h"

#include <memory>
#include <optional>
#include <string>

namespace ostrel {

// A numeric parameter: a number, or a text that reads as one; nullopt otherwise.
inline std::optional<double> paramNumber(const Value* value) {
  if (!value) return std::nullopt;
  if (auto n = numberOf(*value)) return n;
  if (const auto* text = std::get_if<std::string>(value)) return readNumber(*text);
  return std::nullopt;
}

// A boolean parameter: false when missing; a number counts as true when it is not 0.
inline bool paramFlag(const Value* value) {
  if (!value) return false;
  if (const auto* b = std::get_if<bool>(value)) return *b;
  if (auto n = numberOf(*value)) return *n != 0;
  return false;
}

inline const StringList* paramList(const Value* value) {
  return value ? std::get_if<StringList>(value) : nullptr;
}

struct ValueRules {
  bool required = false;
  DataType dataType = DataType::None;  // None without a "DataType" or when it is not a number
  std::optional<double> minLen, maxLen, length;
  const StringList* likeClauses = nullptr;     // valid while the parameters are
  const StringList* invalidSymbols = nullptr;  // valid while the parameters are
  bool noLeadingSpaces = false;
  bool noTrailingSpaces = false;
  bool noInternalDupSpaces = false;
  std::optional<double> minInclusive, maxInclusive, totalDigits, fractDigits;
  // What the exact decision needs besides; null for a schema not read for exact decisions.
  std::shared_ptr<const ExactRules> exact;

  // find(key) gives the parameter under an interned key, or nullptr.
  template <class Find>
  static ValueRules read(Find&& find) {
    auto number = [&](const KeyRecord* key) { return paramNumber(find(key)); };
    auto flag = [&](const KeyRecord* key) { return paramFlag(find(key)); };
    auto list = [&](const KeyRecord* key) { return paramList(find(key)); };
    ValueRules rules;
    rules.required = flag(keys::Required);
    if (const Value* type = find(keys::DataType))
      if (auto code = numberOf(*type)) rules.dataType = dataTypeOfCode(static_cast<int32_t>(*code));
    rules.minLen = number(keys::MinLen);
    rules.maxLen = number(keys::MaxLen);
    rules.length = number(keys::Length);
    rules.likeClauses = list(keys::LikeClauses);
    rules.invalidSymbols = list(keys::InvalidSymbols);
    rules.noLeadingSpaces = flag(keys::NoLeadingSpaces);
    rules.noTrailingSpaces = flag(keys::NoTrailingSpaces);
    rules.noInternalDupSpaces = flag(keys::NoInternalDupSpaces);
    rules.minInclusive = number(keys::MinInclusive);
    rules.maxInclusive = number(keys::MaxInclusive);
    rules.totalDigits = number(keys::TotalDigits);
    rules.fractDigits = number(keys::FractDigits);
    if (const Value* builtIn = find(keys::BuiltInType)) {
      ExactParams exact;
      exact.builtInType = builtIn;
      exact.whiteSpace = find(keys::WhiteSpace);
      exact.patterns = find(keys::Patterns);
      exact.enumerations = find(keys::Enumerations);
      exact.minInclusive = find(keys::MinInclusive);
      exact.maxInclusive = find(keys::MaxInclusive);
      exact.minExclusive = find(keys::MinExclusive);
      exact.maxExclusive = find(keys::MaxExclusive);
      rules.exact = makeExactRules(exact);
    }
    return rules;
  }
};

}  // namespace ostrel
