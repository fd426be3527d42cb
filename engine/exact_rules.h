#pragma once
// What an exact decision of an element's text takes from its parameters, made ready once: the
// built-in type, the white-space handling, the compiled patterns of each restriction, the
// enumeration and the bounds as the schema writes them. Built from the parameters that a
// schema read with exact checks leaves (see keys::BuiltInType), for the value checks only.

#include "engine/value.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

namespace xml {
class XsdRegexp;
}

enum class WhiteSpaceRule { Preserve, Replace, Collapse };

// How values of the type are ordered and compared: texts as written, decimals by their digits,
// any other type (floating-point numbers, dates ...) by the built-in type's value space.
enum class ValueKind { Text, Decimal, Other };

// How a length facet counts: characters, or octets of binary data.
enum class LengthUnit { Characters, HexOctets, Base64Octets, None };

struct PatternStep {
  // A value must match one of them; a pattern that does not compile is left out (and a step
  // left without any is not checked).
  std::vector<std::shared_ptr<const xml::XsdRegexp>> regexps;
  // What a message lists: the clauses of the patterns when they translate exactly, else the
  // patterns themselves.
  StringList shown;
};

struct ExactBound {
  std::string text;   // as the schema writes it, white space collapsed
  std::string shown;  // as a message writes it: a decimal in its shortest form
};

struct ExactRules {
  std::string builtIn;    // "xs:dateTime"; "" when the type's chain ends at no built-in type
  std::string localName;  // "dateTime"
  WhiteSpaceRule whiteSpace = WhiteSpaceRule::Preserve;
  ValueKind kind = ValueKind::Text;
  LengthUnit lengthUnit = LengthUnit::Characters;
  bool lexicalSpace = false;  // the built-in type refuses some texts (a string type does not)
  bool wholeNumber = false;   // the built-in type is xs:integer or one derived from it
  std::vector<PatternStep> patterns;           // every step must hold
  std::optional<StringList> enumerations;      // as the schema writes them
  std::vector<std::string> enumerationValues;  // the same, normalised as values are
  std::optional<ExactBound> minInclusive, maxInclusive, minExclusive, maxExclusive;
  StringList typeShown;  // what a message lists for the built-in type (its name, or its forms)
};

// The parameters an exact decision reads, as found on a node (nullptr when missing).
struct ExactParams {
  const Value* builtInType = nullptr;
  const Value* whiteSpace = nullptr;
  const Value* patterns = nullptr;
  const Value* enumerations = nullptr;
  const Value* minInclusive = nullptr;
  const Value* maxInclusive = nullptr;
  const Value* minExclusive = nullptr;
  const Value* maxExclusive = nullptr;
};

// The rules of the parameters; nullptr without "BuiltInType" (a schema not read for exact
// decisions). Never throws.
std::shared_ptr<const ExactRules> makeExactRules(const ExactParams& params) noexcept;

// The white-space handling that a built-in type ("xs:token") has by itself.
WhiteSpaceRule defaultWhiteSpace(std::string_view builtIn);
std::string_view whiteSpaceName(WhiteSpaceRule rule);

// The text as the rule leaves it: tabs, line feeds and carriage returns made blanks (replace),
// and then runs of blanks made one and the ends trimmed (collapse).
std::string normaliseWhiteSpace(std::string_view text, WhiteSpaceRule rule);

// The length of a normalised value as the type's length facets count it.
std::size_t exactLength(std::string_view value, LengthUnit unit);

// The order of a value against a bound (-1, 0, 1), nullopt when they are not ordered.
std::optional<int> compareToBound(const ExactRules& rules, const std::string& value,
                                  const ExactBound& bound);

// Whether the value equals one of the enumeration's values (normalised as the value is).
bool inEnumeration(const ExactRules& rules, const std::string& value);

// Decimal numbers written in XML Schema's lexical form: an optional sign, digits, at most one
// point. The digits are counted as the schema counts them: no sign, no leading zeros of the
// integer part, no trailing zeros of the fraction.
struct DecimalDigits {
  std::size_t total = 0;
  std::size_t fraction = 0;
};
std::optional<DecimalDigits> decimalDigits(std::string_view text);
// -1, 0 or 1; nullopt when either is not a decimal.
std::optional<int> compareDecimals(std::string_view a, std::string_view b);
// The shortest form of a decimal ("+01.50" gives "1.5"); the text itself when it is none.
std::string shortestDecimal(std::string_view text);

}  // namespace ostrel
