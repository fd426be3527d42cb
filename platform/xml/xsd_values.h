#pragma once
// Decisions on single values as XML Schema makes them, by libxml2's own engines (the ones its
// schema validator uses): a pattern facet's regular expression matched against a whole value,
// and a value's place in the lexical and value space of a built-in type. For callers that
// decide a value without validating a document. No operation throws; all are safe to call from
// several threads at once.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ostrel::xml {

// A compiled XML Schema regular expression, read-only once made.
class XsdRegexp {
public:
  ~XsdRegexp();
  XsdRegexp(const XsdRegexp&) = delete;
  XsdRegexp& operator=(const XsdRegexp&) = delete;

  // Whether the whole value matches (an error of the engine counts as no match, as for the
  // validator).
  bool matches(const std::string& value) const noexcept;

  // The compiled form of the pattern, compiled once per pattern text and kept for later
  // callers; nullptr when the pattern is not a valid expression.
  static std::shared_ptr<const XsdRegexp> compile(const std::string& pattern) noexcept;

private:
  struct Compiled;
  explicit XsdRegexp(Compiled* compiled) : m_compiled(compiled) {}
  Compiled* m_compiled;
};

// Whether the built-in type of the XML Schema namespace with that local name ("dateTime",
// "decimal") exists.
bool isBuiltInType(std::string_view localName) noexcept;

// Whether the text is in the built-in type's lexical space (its range included: "300" is not a
// byte); nullopt when there is no such built-in type. The text is read as the validator reads
// a value it has not normalised: white space is the caller's to normalise first (some types,
// such as the numbers, take blanks around the text; others, such as the dates, do not).
std::optional<bool> inLexicalSpace(std::string_view localName, const std::string& text) noexcept;

// The order of two values of the built-in type: -1, 0 or 1; nullopt when either is not a value
// of the type or the two are not ordered (dates of which only one has a time zone, NaN ...).
std::optional<int> compareValues(std::string_view localName, const std::string& a,
                                 const std::string& b) noexcept;

}  // namespace ostrel::xml
