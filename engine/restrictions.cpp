// The restrictions of simple types: the facets of each xs:restriction on the chain of named
// simple types, then the defaults of the built-in type at its end.
//
// Kinds of the values: facet numbers ("MinLen", "MaxLen", "Length", "MinInclusive",
// "MaxInclusive", "FractDigits", "TotalDigits") are doubles; the built-in defaults are 32-bit
// integers ("MaxLen" 255, the integer bounds, "FractDigits" 0, "TotalDigits" 64) except the
// upper bound 4294967295 of xs:unsignedInt, which is a double; "DataType" is a 32-bit integer,
// the code of the DataType;
// the clause and symbol lists are string lists.

#include "engine/clsXMLViewer.h"

#include "engine/data_type.h"
#include "engine/exact_rules.h"
#include "engine/number_reading.h"
#include "engine/param_keys.h"
#include "engine/pattern_translation.h"
#include "platform/ui/prompter.h"

#include <array>
#include <optional>
#include <string_view>

namespace ostrel {
namespace {

// The "value" attribute of the first child of that name, or "".
std::string facetValue(clsTreeNode* restriction, std::string_view facet) {
  // An absent facet and one with an empty value both come back as "", which readNumber refuses, so
  // callers need no separate test for a missing child.
  clsTreeNode* node = restriction->SelectSingleNode(facet);
  if (!node) return {};
  const Value* value = node->param(keys::xsd::Value);
  // The kind is tested first because std::get throws when the value holds something other than a
  // string.
  if (!value || !isText(*value)) return {};
  return std::get<std::string>(*value);
}

// There is no test here: it relies on add refusing a key that is already present, and drops the
// result. This is how a facet read earlier wins over a built-in default.
void addIfAbsent(ParamCollection& params, const KeyRecord* key, Value value) {
  params.add(std::move(value), key);
}

// Names are compared whole, prefix and letter case included.
bool isOneOf(const std::string& t, std::initializer_list<std::string_view> names) {
  for (std::string_view name : names)
    if (t == name) return true;
  return false;
}

}  // namespace

// The qualification is needed: an unqualified call would find this member again and recurse
// without end.
std::vector<std::string> clsXMLViewer::TranslatePattern(std::string_view pattern) {
  return ostrel::TranslatePattern(pattern);
}

void clsXMLViewer::ReadRestriction(clsTreeNode* restriction, ParamCollection& params) {
  if (!restriction) return;
  try {
    if (m_exactCheck) {
      readExactFacets(restriction, params);
      return;
    }
    if (ReadStringFacets(restriction, params)) return;
    ReadNumericFacets(restriction, params);
  } catch (...) {
    // A facet that cannot be read is passed over.
  }
}

void clsXMLViewer::readExactFacets(clsTreeNode* restriction, ParamCollection& params) {
  // Every facet counts, whichever others the restriction has.
  const std::vector<clsTreeNode*> patternNodes = restriction->SelectNodes("xs:pattern");
  std::vector<std::string> patterns;
  for (clsTreeNode* node : patternNodes) {
    const Value* value = node->param(keys::xsd::Value);
    if (value && isText(*value)) patterns.push_back(std::get<std::string>(*value));
  }
  std::vector<std::string> enumerations;
  for (clsTreeNode* enumeration : restriction->SelectNodes("xs:enumeration")) {
    const Value* value = enumeration->param(keys::xsd::Value);
    if (value && isText(*value)) enumerations.push_back(std::get<std::string>(*value));
  }
  const std::array<std::pair<const char*, const KeyRecord*>, 3> lengths{
      {{"xs:minLength", keys::MinLen},
       {"xs:maxLength", keys::MaxLen},
       {"xs:length", keys::Length}}};
  for (const auto& [facet, key] : lengths)
    if (std::optional<double> number = readNumber(facetValue(restriction, facet)))
      params.add(*number, key);

  // The clauses: those of the patterns when they say exactly what the patterns accept, else the
  // patterns themselves; without a pattern, the enumeration.
  if (!patterns.empty()) {
    std::vector<std::string> clauses;
    bool exact = true;
    for (const std::string& pattern : patterns) {
      PatternTranslation translation = translatePatternExactly(pattern);
      exact = exact && translation.exact;
      for (std::string& clause : translation.clauses) clauses.push_back(std::move(clause));
    }
    params.add(StringList(exact ? std::move(clauses) : patterns), keys::LikeClauses);
    // One entry per restriction, added behind those of the restrictions read before.
    std::string entry = patterns.front();
    for (std::size_t i = 1; i < patterns.size(); ++i)
      entry += keys::kPatternSeparator + patterns[i];
    std::vector<std::string> steps;
    if (const Value* before = params.find(keys::Patterns))
      if (const auto* list = std::get_if<StringList>(before)) steps = list->items();
    steps.push_back(std::move(entry));
    if (Value* slot = params.find(keys::Patterns->key))
      *slot = StringList(std::move(steps));
    else
      params.add(StringList(std::move(steps)), keys::Patterns);
  } else if (!enumerations.empty()) {
    params.add(StringList(enumerations), keys::LikeClauses);
  }
  if (!enumerations.empty()) params.add(StringList(std::move(enumerations)), keys::Enumerations);

  // Bounds as the schema writes them (compared exactly); digits as numbers.
  const std::array<std::pair<const char*, const KeyRecord*>, 4> bounds{
      {{"xs:minInclusive", keys::MinInclusive},
       {"xs:maxInclusive", keys::MaxInclusive},
       {"xs:minExclusive", keys::MinExclusive},
       {"xs:maxExclusive", keys::MaxExclusive}}};
  for (const auto& [facet, key] : bounds) {
    const std::string text =
        normaliseWhiteSpace(facetValue(restriction, facet), WhiteSpaceRule::Collapse);
    if (!text.empty()) params.add(text, key);
  }
  const std::array<std::pair<const char*, const KeyRecord*>, 2> digits{
      {{"xs:fractionDigits", keys::FractDigits}, {"xs:totalDigits", keys::TotalDigits}}};
  for (const auto& [facet, key] : digits)
    if (std::optional<double> number = readNumber(facetValue(restriction, facet)))
      params.add(*number, key);
  const std::string whiteSpace = facetValue(restriction, "xs:whiteSpace");
  if (!whiteSpace.empty()) params.add(whiteSpace, keys::WhiteSpace);
}

// Returns whether a readable length or a non-empty pattern was present, not whether anything was
// stored.
bool clsXMLViewer::ReadStringFacets(clsTreeNode* restriction, ParamCollection& params) {
  bool found = false;
  const std::string minLength = facetValue(restriction, "xs:minLength");
  const std::string maxLength = facetValue(restriction, "xs:maxLength");
  const std::string length = facetValue(restriction, "xs:length");
  const std::string pattern = facetValue(restriction, "xs:pattern");

  std::vector<std::string> clauses;
  // Enumeration values serve as clauses only when there is no pattern, since both would go under
  // the same key.
  if (pattern.empty()) {
    for (clsTreeNode* enumeration : restriction->SelectNodes("xs:enumeration")) {
      const Value* value = enumeration->param(keys::xsd::Value);
      if (value && isText(*value)) clauses.push_back(std::get<std::string>(*value));
    }
  }
  // The table points at the local strings above, which outlive the loop.
  const std::array<std::pair<const KeyRecord*, const std::string*>, 3> lengths{
      {{keys::MinLen, &minLength}, {keys::MaxLen, &maxLength}, {keys::Length, &length}}};
  for (const auto& [key, text] : lengths) {
    // Text such as "" or "1e3" is no number and adds nothing. A readable length sets found even if
    // add refuses it because the key is already there.
    if (std::optional<double> number = readNumber(*text)) {
      params.add(*number, key);
      found = true;
    }
  }
  if (!pattern.empty()) {
    // Set before the translation because that may yield nothing: "[A-Z]+" gives no clause, yet the
    // restriction still counts as a string one. "\d{2}|\d{4}" gives "##" and "####".
    found = true;
    clauses = TranslatePattern(pattern);
  }
  if (!clauses.empty()) params.add(StringList(std::move(clauses)), keys::LikeClauses);
  return found;
}

// Unlike ReadStringFacets, returns true only when at least one value was really added; a facet
// whose key is refused does not count.
bool clsXMLViewer::ReadNumericFacets(clsTreeNode* restriction, ParamCollection& params) {
  bool added = false;
  const std::array<std::pair<const char*, const KeyRecord*>, 4> facets{
      {{"xs:minInclusive", keys::MinInclusive},
       {"xs:maxInclusive", keys::MaxInclusive},
       {"xs:fractionDigits", keys::FractDigits},
       {"xs:totalDigits", keys::TotalDigits}}};
  for (const auto& [facet, key] : facets) {
    if (std::optional<double> number = readNumber(facetValue(restriction, facet)))
      added = params.add(*number, key) || added;
  }
  return added;
}

bool clsXMLViewer::SetBuiltInTypeParams(const std::string& t, ParamCollection& params) {
  // With exact checks, the data types stay; the defaults are only those that are the type's
  // own: no length limit, the integer types' own bounds (xs:integer has none, xs:long is
  // signed), and clauses only where they are exactly the type's forms (for the others, the
  // type's name); the type and its white space are recorded.
  const bool exact = m_exactCheck;
  DataType dataType = DataType::String;
  bool recognised = true;
  auto bounds = [&params](std::optional<Value> lower, std::optional<Value> upper) {
    if (lower) addIfAbsent(params, keys::MinInclusive, std::move(*lower));
    if (upper) addIfAbsent(params, keys::MaxInclusive, std::move(*upper));
  };
  // A bound of the described checks that the type itself does not have.
  auto describedOnly = [exact](Value bound) { return exact ? std::nullopt : std::optional(bound); };
  const Value lowest32 = int32_t{-2147483647 - 1};
  const Value highest32 = int32_t{2147483647};
  auto clauses = [&](StringList approximate) {
    addIfAbsent(params, keys::LikeClauses, exact ? StringList{t} : std::move(approximate));
  };
  try {
    if (isOneOf(t, {"xs:string", "xs:normalizedString", "xs:token", "xs:Name", "xs:NCName",
                    "xs:anyURI", "xs:QName", "xs:NOTATION"})) {
      dataType = DataType::String;
      if (!exact && !params.contains(keys::MaxLen) && !params.contains(keys::Length))
        params.add(int32_t{255}, keys::MaxLen);
      if (t == "xs:normalizedString" || t == "xs:token")
        addIfAbsent(params, keys::InvalidSymbols, StringList{"\r", "\n", "\t"});
      if (t == "xs:token") {
        addIfAbsent(params, keys::NoLeadingSpaces, true);
        addIfAbsent(params, keys::NoTrailingSpaces, true);
        addIfAbsent(params, keys::NoInternalDupSpaces, true);
      }
    } else if (t == "xs:boolean") {
      dataType = DataType::String;
      addIfAbsent(params, keys::LikeClauses, StringList{"0", "1", "true", "false"});
    } else if (isOneOf(t, {"xs:float", "xs:double", "xs:decimal"})) {
      dataType = DataType::Float64;
    } else if (t == "xs:duration" || t == "xs:dateTime") {
      dataType = DataType::String;
      clauses({"####-##-##T##:##:##", "####-##-##"});
    } else if (t == "xs:time") {
      dataType = DataType::String;
      clauses({"##:##:##"});
    } else if (t == "xs:date") {
      dataType = DataType::Date;
    } else if (t == "xs:gYear") {
      dataType = DataType::String;
      clauses({"####"});
    } else if (t == "xs:gYearMonth") {
      dataType = DataType::String;
      clauses({"####-##", "-####-##", "####-##+##:##", "####-##Z"});
    } else if (t == "xs:integer") {
      dataType = DataType::Integer32;
      bounds(describedOnly(lowest32), describedOnly(highest32));
    } else if (t == "xs:int") {
      dataType = DataType::Integer32;
      bounds(lowest32, highest32);
    } else if (t == "xs:negativeInteger") {
      dataType = DataType::Integer32;
      bounds(describedOnly(lowest32), int32_t{-1});
    } else if (t == "xs:positiveInteger") {
      dataType = DataType::Integer32;
      bounds(int32_t{1}, describedOnly(highest32));
    } else if (t == "xs:nonNegativeInteger") {
      dataType = DataType::Integer32;
      bounds(int32_t{0}, describedOnly(highest32));
    } else if (t == "xs:nonPositiveInteger") {
      dataType = DataType::Integer32;
      bounds(describedOnly(lowest32), int32_t{0});
    } else if (t == "xs:unsignedInt") {
      dataType = DataType::Integer32;
      bounds(int32_t{0}, 4294967295.0);
    } else if (t == "xs:short") {
      dataType = DataType::Integer16;
      bounds(int32_t{-32768}, int32_t{32767});
    } else if (t == "xs:unsignedShort") {
      dataType = DataType::Integer32;
      bounds(int32_t{0}, int32_t{65535});
    } else if ((t == "xs:long" || t == "xs:unsignedLong") && exact) {
      dataType = DataType::Float64;
      if (t == "xs:long")
        bounds(std::string("-9223372036854775808"), std::string("9223372036854775807"));
      else
        bounds(int32_t{0}, std::string("18446744073709551615"));
    } else if (t == "xs:long" || t == "xs:unsignedLong") {
      dataType = DataType::Float64;
      addIfAbsent(params, keys::MinInclusive, int32_t{0});
      addIfAbsent(params, keys::FractDigits, int32_t{0});
      addIfAbsent(params, keys::TotalDigits, int32_t{64});
    } else if (t == "xs:byte") {
      dataType = DataType::Byte;
      bounds(int32_t{-128}, int32_t{127});
    } else if (!t.empty()) {
      dataType = DataType::String;
      recognised = false;
      ui::showMessage("Нераспознан тип: " + t, ui::Icon::Error);
    }
    if (exact) {
      addIfAbsent(params, keys::BuiltInType, t);
      addIfAbsent(params, keys::WhiteSpace, std::string(whiteSpaceName(defaultWhiteSpace(t))));
    }
  } catch (...) {
    // A default that cannot be added is passed over; the data type still stands.
  }
  params.add(dataTypeCode(dataType), keys::DataType);
  params.add(true, keys::Required);
  return recognised;
}

}  // namespace ostrel
