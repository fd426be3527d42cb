#include "engine/exact_rules.h"

#include "engine/number_format.h"
#include "engine/param_keys.h"
#include "engine/pattern_translation.h"
#include "platform/text/unicode.h"
#include "platform/xml/xsd_values.h"

#include <initializer_list>

namespace ostrel {
namespace {

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view candidate : names)
    if (name == candidate) return true;
  return false;
}

bool isWholeNumberType(std::string_view local) {
  return isOneOf(local, {"integer", "nonPositiveInteger", "negativeInteger", "long", "int", "short",
                         "byte", "nonNegativeInteger", "unsignedLong", "unsignedInt",
                         "unsignedShort", "unsignedByte", "positiveInteger"});
}

bool isStringType(std::string_view local) {
  return isOneOf(local, {"",      "string",   "normalizedString", "token",        "language",
                         "Name",  "NCName",   "NMTOKEN",          "NMTOKENS",     "ID",
                         "IDREF", "IDREFS",   "ENTITY",           "ENTITIES",     "anyURI",
                         "QName", "NOTATION", "hexBinary",        "base64Binary", "anySimpleType"});
}

const std::string* textOf(const Value* value) {
  return value ? std::get_if<std::string>(value) : nullptr;
}

std::optional<ExactBound> boundOf(const Value* value, ValueKind kind) {
  if (!value) return std::nullopt;
  ExactBound bound;
  if (const std::string* text = textOf(value)) {
    bound.text = normaliseWhiteSpace(*text, WhiteSpaceRule::Collapse);
  } else if (auto number = numberOf(*value)) {
    bound.text = formatNumber(*number);
  } else {
    return std::nullopt;
  }
  if (bound.text.empty()) return std::nullopt;
  bound.shown = kind == ValueKind::Decimal ? shortestDecimal(bound.text) : bound.text;
  return bound;
}

PatternStep stepOf(std::string_view entry) {
  PatternStep step;
  std::vector<std::string> patterns;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = entry.find(keys::kPatternSeparator, start);
    patterns.emplace_back(entry.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  std::vector<std::string> clauses;
  bool exact = true;
  for (const std::string& pattern : patterns) {
    if (auto regexp = xml::XsdRegexp::compile(pattern)) step.regexps.push_back(std::move(regexp));
    PatternTranslation translation = translatePatternExactly(pattern);
    exact = exact && translation.exact;
    for (std::string& clause : translation.clauses) clauses.push_back(std::move(clause));
  }
  step.shown = StringList(exact ? std::move(clauses) : std::move(patterns));
  return step;
}

// The parts of a decimal: sign, integer digits without leading zeros, fraction digits without
// trailing zeros.
struct DecimalParts {
  bool negative = false;
  std::string_view whole;
  std::string_view fraction;
};

std::optional<DecimalParts> decimalParts(std::string_view text) {
  DecimalParts parts;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    parts.negative = text.front() == '-';
    text.remove_prefix(1);
  }
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  std::string_view fraction =
      point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() && fraction.empty()) return std::nullopt;
  for (std::string_view digits : {whole, fraction})
    for (char c : digits)
      if (c < '0' || c > '9') return std::nullopt;
  while (!whole.empty() && whole.front() == '0') whole.remove_prefix(1);
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  parts.whole = whole;
  parts.fraction = fraction;
  if (whole.empty() && fraction.empty()) parts.negative = false;  // -0 is 0
  return parts;
}

// The order of two magnitudes.
int compareMagnitudes(const DecimalParts& a, const DecimalParts& b) {
  if (a.whole.size() != b.whole.size()) return a.whole.size() < b.whole.size() ? -1 : 1;
  if (const int order = a.whole.compare(b.whole)) return order < 0 ? -1 : 1;
  if (const int order = a.fraction.compare(b.fraction)) return order < 0 ? -1 : 1;
  return 0;
}

}  // namespace

WhiteSpaceRule defaultWhiteSpace(std::string_view builtIn) {
  if (builtIn.empty() || builtIn == "xs:string" || builtIn == "xs:anySimpleType")
    return WhiteSpaceRule::Preserve;
  if (builtIn == "xs:normalizedString") return WhiteSpaceRule::Replace;
  return WhiteSpaceRule::Collapse;
}

std::string_view whiteSpaceName(WhiteSpaceRule rule) {
  switch (rule) {
    case WhiteSpaceRule::Replace:
      return "replace";
    case WhiteSpaceRule::Collapse:
      return "collapse";
    default:
      return "preserve";
  }
}

std::string normaliseWhiteSpace(std::string_view text, WhiteSpaceRule rule) {
  std::string result;
  if (rule == WhiteSpaceRule::Preserve) return std::string(text);
  result.reserve(text.size());
  auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  if (rule == WhiteSpaceRule::Replace) {
    for (char c : text) result += isSpace(c) ? ' ' : c;
    return result;
  }
  bool pending = false;
  for (char c : text) {
    if (isSpace(c)) {
      pending = !result.empty();
      continue;
    }
    if (pending) result += ' ';
    pending = false;
    result += c;
  }
  return result;
}

std::size_t exactLength(std::string_view value, LengthUnit unit) {
  switch (unit) {
    case LengthUnit::HexOctets:
      return value.size() / 2;
    case LengthUnit::Base64Octets: {
      std::size_t symbols = 0;
      std::size_t padding = 0;
      for (char c : value) {
        if (c == '=') ++padding;
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r') ++symbols;
      }
      const std::size_t octets = symbols / 4 * 3;
      return padding > octets ? 0 : octets - padding;
    }
    default:
      return text::charLength(value);
  }
}

std::shared_ptr<const ExactRules> makeExactRules(const ExactParams& params) noexcept {
  try {
    const std::string* builtIn = textOf(params.builtInType);
    if (!builtIn) return nullptr;
    auto rules = std::make_shared<ExactRules>();
    rules->builtIn = *builtIn;
    rules->localName = builtIn->rfind("xs:", 0) == 0 ? builtIn->substr(3) : std::string();
    const std::string& local = rules->localName;
    rules->wholeNumber = isWholeNumberType(local);
    if (rules->wholeNumber || local == "decimal")
      rules->kind = ValueKind::Decimal;
    else if (isStringType(local))
      rules->kind = ValueKind::Text;
    else
      rules->kind = ValueKind::Other;
    if (local == "hexBinary")
      rules->lengthUnit = LengthUnit::HexOctets;
    else if (local == "base64Binary")
      rules->lengthUnit = LengthUnit::Base64Octets;
    else if (local == "QName" || local == "NOTATION")
      rules->lengthUnit = LengthUnit::None;
    rules->lexicalSpace =
        !isOneOf(local, {"", "string", "normalizedString", "token", "anySimpleType"}) &&
        xml::isBuiltInType(local);
    rules->whiteSpace = defaultWhiteSpace(*builtIn);
    if (const std::string* rule = textOf(params.whiteSpace)) {
      if (*rule == "preserve") rules->whiteSpace = WhiteSpaceRule::Preserve;
      if (*rule == "replace") rules->whiteSpace = WhiteSpaceRule::Replace;
      if (*rule == "collapse") rules->whiteSpace = WhiteSpaceRule::Collapse;
    }
    if (const auto* steps = params.patterns ? std::get_if<StringList>(params.patterns) : nullptr)
      for (const std::string& entry : *steps) rules->patterns.push_back(stepOf(entry));
    if (const auto* values =
            params.enumerations ? std::get_if<StringList>(params.enumerations) : nullptr)
      rules->enumerations = *values;
    if (rules->enumerations)
      for (const std::string& item : *rules->enumerations)
        rules->enumerationValues.push_back(normaliseWhiteSpace(item, rules->whiteSpace));
    rules->minInclusive = boundOf(params.minInclusive, rules->kind);
    rules->maxInclusive = boundOf(params.maxInclusive, rules->kind);
    rules->minExclusive = boundOf(params.minExclusive, rules->kind);
    rules->maxExclusive = boundOf(params.maxExclusive, rules->kind);
    if (local == "boolean")
      rules->typeShown = StringList{"0", "1", "true", "false"};
    else
      rules->typeShown = StringList{*builtIn};
    return rules;
  } catch (...) {
    return nullptr;
  }
}

std::optional<int> compareToBound(const ExactRules& rules, const std::string& value,
                                  const ExactBound& bound) {
  if (rules.kind == ValueKind::Decimal) return compareDecimals(value, bound.text);
  if (rules.kind == ValueKind::Other) return xml::compareValues(rules.localName, value, bound.text);
  return std::nullopt;
}

bool inEnumeration(const ExactRules& rules, const std::string& value) {
  if (!rules.enumerations) return true;
  for (const std::string& candidate : rules.enumerationValues) {
    if (candidate == value) return true;
    std::optional<int> order;
    if (rules.kind == ValueKind::Decimal) order = compareDecimals(value, candidate);
    if (rules.kind == ValueKind::Other)
      order = xml::compareValues(rules.localName, value, candidate);
    if (order == 0) return true;
  }
  return false;
}

std::optional<DecimalDigits> decimalDigits(std::string_view text) {
  const std::optional<DecimalParts> parts = decimalParts(text);
  if (!parts) return std::nullopt;
  DecimalDigits digits;
  digits.fraction = parts->fraction.size();
  digits.total = parts->whole.size() + parts->fraction.size();
  return digits;
}

std::optional<int> compareDecimals(std::string_view a, std::string_view b) {
  const std::optional<DecimalParts> first = decimalParts(a);
  const std::optional<DecimalParts> second = decimalParts(b);
  if (!first || !second) return std::nullopt;
  if (first->negative != second->negative) return first->negative ? -1 : 1;
  const int magnitude = compareMagnitudes(*first, *second);
  return first->negative ? -magnitude : magnitude;
}

std::string shortestDecimal(std::string_view text) {
  const std::optional<DecimalParts> parts = decimalParts(text);
  if (!parts) return std::string(text);
  std::string shown = parts->negative ? "-" : "";
  shown += parts->whole.empty() ? "0" : std::string(parts->whole);
  if (!parts->fraction.empty()) shown += "." + std::string(parts->fraction);
  return shown;
}

}  // namespace ostrel
