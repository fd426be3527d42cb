#include "engine/like_pattern.h"

#include <gtest/gtest.h>

#include <string>

namespace ostrel {
namespace {

struct LikeCase {
  const char* value;
  const char* pattern;
  bool matches;
};

// The whole value against the whole pattern: wildcards, digits, lists, ranges, negation.
TEST(LikePattern, Table) {
  const LikeCase cases[] = {
      {"", "", true},
      {"", "*", true},
      {"", "?", false},
      {"a", "", false},
      {"abc", "abc", true},
      {"abc", "ABC", false},  // letter case counts
      {"abc", "ab", false},   // the whole value must match
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abc", "a*", true},
      {"abc", "*c", true},
      {"abc", "*b*", true},
      {"abc", "a*b*c", true},
      {"abc", "a*d", false},
      {"aXbXc", "*X*X*", true},
      {"aaab", "*a*ab", true},
      {"12", "##", true},
      {"1a", "##", false},
      {"١", "#", false},  // only 0-9 are digits
      {"b", "[abc]", true},
      {"d", "[abc]", false},
      {"d", "[!abc]", true},
      {"a", "[!abc]", false},
      {"m", "[a-z]", true},
      {"M", "[a-z]", false},
      {"5", "[!0-9]", false},
      {"x", "[!0-9]", true},
      {"-", "[a-]", true},
      {"-", "[-a]", true},
      {"b", "[z-a]", false},  // a reversed range matches nothing
      {"a", "[]", false},
      {"a", "[!]", true},
      {"12AB", "[0-9][0-9][A-Z][A-Z]", true},
      {"[a", "[a", true},  // an unterminated "[" is itself
      {"xa", "[a", false},
      {"[", "[", true},
      {"*", "[*]", true},  // special characters in a list are themselves
      {"?", "[?]", true},
      {"x", "[?]", false},
      {"#", "[#]", true},
      {"ab", "[a][b]", true},
      {"xmlns:p", "xmlns:*", true},
      {"xmlns", "xmlns:*", false},
      {"EDIT_1", "EDIT*", true},
      {"Ж", "?", true},  // one character, not one byte
      {"ЖЖ", "?", false},
      {"Ёж", "[А-Я]ж", false},  // Ё (U+0401) lies outside А-Я by code
      {"Бж", "[А-Я]ж", true},
      {"ё", "[!а-я]", true},
      {"2020-03-05", "####-##-##", true},
      {"2020-3-05", "####-##-##", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " like " + c.pattern);
    EXPECT_EQ(matchesLike(c.value, c.pattern), c.matches);
    EXPECT_EQ(LikePattern(c.pattern).matches(c.value), c.matches);
  }
}

// A pattern read once gives the same outcome for values of ASCII characters only against
// patterns with characters beyond them: in a list, outside one, after an unterminated "[".
TEST(LikePattern, ReadOnceAsciiValues) {
  const LikeCase cases[] = {
      {"abc", "*Ж*", false}, {"abc", "*[!Ж]*", true}, {"a", "[Жa]", true},     {"b", "[Жa]", false},
      {"[a", "[Ж", false},   {"ab", "[!Ж]b", true},   {"Жb", "[!Ж]b", false},  {"ЖЖ", "*Ж", true},
      {"a\xFF", "a?", true}, {"a", "a\xFF", false},   {"12", "#[0-9Ё]", true}, {"Ё", "[Ё]", true},
      {"[Ж", "[Ж", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.value) + " like " + c.pattern);
    EXPECT_EQ(matchesLike(c.value, c.pattern), c.matches);
    const LikePattern pattern(c.pattern);
    EXPECT_EQ(pattern.matches(c.value), c.matches);
    EXPECT_EQ(pattern.matches(c.value), c.matches);  // the same the second time
  }
}

// Many stars over a long value that fails at the end stay fast (no exponential backtracking).
TEST(LikePattern, ManyStarsNoBlowUp) {
  const std::string value(5000, 'a');
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a";
  EXPECT_TRUE(matchesLike(value, pattern));
  EXPECT_FALSE(matchesLike(value, pattern + "b"));
  EXPECT_FALSE(matchesLike(value + "Ж", pattern + "b"));
}

}  // namespace
}  // namespace ostrel
