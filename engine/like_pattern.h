#pragma once
// The pattern language of clauses and name tests: the whole value matches the whole pattern;
// "?" any one character, "*" any run (none included), "#" one digit 0-9, "[list]" one character
// of the list, "[!list]" one character not in it; a list may hold ranges "a-z" (by code);
// every other character matches itself, letter case included. Characters are Unicode code points.

#include <string>
#include <string_view>

namespace ostrel {

bool matchesLike(std::string_view value, std::string_view pattern);

// A pattern read once for many values: matches(value) is matchesLike(value, pattern), without
// the pattern read again for each value, and false at once for a value of ASCII characters only
// when the pattern needs a character beyond them outside its lists.
class LikePattern {
public:
  explicit LikePattern(std::string_view pattern);
  bool matches(std::string_view value) const;

private:
  std::string m_pattern;
  std::u32string m_codePoints;
  bool m_ascii = true;
  bool m_needsNonAscii = false;
};

}  // namespace ostrel
