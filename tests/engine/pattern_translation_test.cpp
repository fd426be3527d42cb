#include "engine/pattern_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ostrel {
namespace {

using Clauses = std::vector<std::string>;

struct TranslationCase {
  const char* pattern;
  Clauses clauses;
};

// The worked translations and the edges of pieces, counts and alternatives.
TEST(TranslatePattern, Table) {
  const TranslationCase cases[] = {
      {"\\d{2}", {"##"}},
      {"\\d{1,3}", {"#", "##", "###"}},
      {"\\d{10}|\\d{12}", {"##########", "############"}},
      {"(\\d{4})", {"####"}},
      {"\\D{2}", {"[!0-9][!0-9]"}},
      {"\\w{0,2}", {"", "?", "??"}},
      {"[0-9]{2}[A-Z]{3}", {"[0-9][0-9][A-Z][A-Z][A-Z]"}},
      {"\\d{2}[A-Z]{1}", {"##[A-Z]"}},
      {"[A-Z]{2}\\d{3}", {"[A-Z][A-Z]"}},
      {"\\d+", {}},
      {"\\d{1,}", {}},
      // A count of 0 gives the empty clause; a reversed range gives nothing.
      {"\\d{0}", {""}},
      {"\\d{3,1}", {}},
      // What follows the leading number of a count is ignored; no number counts 0.
      {"\\d{2x}", {"##"}},
      {"\\d{}", {""}},
      {"\\d{x,2}", {"", "#", "##"}},
      // "|" splits inside groups too; an alternative keeps its parentheses unless both ends hold
      // them.
      {"(\\d{1}|\\D{1})", {}},
      {"(\\d{2})|\\w{1}", {"##", "?"}},
      {"|\\d{1}|", {"#"}},
      {"", {}},
      {"abc", {}},
      {"[a-z]", {}},
      // A bracket class written as it stands, a negated one included.
      {"[^0-9]{2}", {"[^0-9][^0-9]"}},
      // Pieces of several: middle pieces with a range or of an unknown form contribute nothing.
      {"\\d{2}[A-Z]{1,3}[0-9]{1}", {"##[0-9]"}},
      {"\\d{2}[A-Z]{0}[0-9]{1}", {"##[0-9]"}},
      // ... but the alternative yields nothing when its first or last piece contributes nothing.
      {"\\d{1,2}[A-Z]{1}", {}},
      {"\\d{1}[A-Z]{1,2}", {}},
      {"\\d{1}[A-Z]{1,2}|\\d{3}", {"###"}},
      {"x{1}[A-Z]{1}|\\d{1}", {"#"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(TranslatePattern(c.pattern), c.clauses);
  }
}

// Counts and ranges beyond the bounds are forms the translation does not know: no huge output.
TEST(TranslatePattern, BoundsOnCountsAndSize) {
  const TranslationCase cases[] = {
      {"\\d{1000000}", {}},
      {"\\d{10001}", {}},
      {"\\d{99999999999999999999999}", {}},
      {"\\d{0,10000}", {}},
      {"\\d{1,99999}", {}},
      {"\\d{1000000}|\\d{1}", {"#"}},
      {"\\d{1}[0-9]{20000}[A-Z]{1}", {"#[A-Z]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    EXPECT_EQ(TranslatePattern(c.pattern), c.clauses);
  }
  // Within the bounds the count stands.
  EXPECT_EQ(TranslatePattern("\\d{10000}"), Clauses{std::string(10000, '#')});
  // A range within the clause bound but beyond the size bound yields nothing.
  EXPECT_TRUE(TranslatePattern("\\D{1,5000}").empty());
  // The size bound holds for the whole list: later alternatives that would pass it yield nothing.
  std::string many;
  for (int i = 0; i < 200; ++i) many += (i ? "|" : "") + std::string("\\d{10000}");
  const Clauses clauses = TranslatePattern(many);
  std::size_t bytes = 0;
  for (const auto& clause : clauses) bytes += clause.size();
  EXPECT_EQ(clauses.size(), kMaxPatternClauseBytes / 10000);
  EXPECT_LE(bytes, kMaxPatternClauseBytes);
}

// Random patterns of the translation's own characters: no failure, and the output stays bounded.
TEST(TranslatePattern, RandomPatternsStayBounded) {
  const std::string alphabet = "\\dDw{}[]()|,0123456789!-AZ+*?";
  unsigned state = 12345;
  auto next = [&state] {
    state = state * 1103515245u + 12345u;
    return (state >> 16) & 0x7fff;
  };
  for (int round = 0; round < 3000; ++round) {
    std::string pattern;
    const unsigned length = next() % 40;
    for (unsigned i = 0; i < length; ++i) pattern += alphabet[next() % alphabet.size()];
    SCOPED_TRACE(pattern);
    std::size_t bytes = 0;
    for (const std::string& clause : TranslatePattern(pattern)) bytes += clause.size();
    EXPECT_LE(bytes, kMaxPatternClauseBytes);
  }
}

// Whether the clauses say exactly what the pattern accepts: every alternative wholly of digit
// and plain bracket-class pieces with plain counts, and all of its clauses made.
TEST(TranslatePattern, Exactness) {
  struct Case {
    const char* pattern;
    bool exact;
  };
  const Case cases[] = {
      {"\\d{2}", true},
      {"\\d{1,3}", true},
      {"(\\d{5})|(\\d{6})", true},
      {"[0-9]{2}[A-Z]{3}", true},
      {"[A-Z]{3}|[А-Я]{3}|[0-9A-Z]{5}", true},
      {"[A-Z]{2}|[0]{2}|[9]{2}", true},
      {"\\d{0}", true},
      {"\\d{2}[A-Z]{0}[0-9]{1}", true},
      // Cut short, dropped or not understood.
      {"(\\d{2})|([A-Z]{2}\\d{5})", false},
      {"R(\\.[A-Z]{2}\\.[A-Z]{2}\\.[0-9]{2})?\\.[0-9]{3}", false},
      {"[1-3][0-9]{3}0[1-4][0-9]{9}", false},
      {"\\d{2}[A-Z]{1,3}[0-9]{1}", false},
      {"\\d{1,}", false},
      {"\\d+", false},
      {"\\d{2x}", false},
      {"\\d{}", false},
      {"\\d{3,1}", false},
      {"", false},
      {"|\\d{1}", false},
      {"(\\d{1}|\\D{1})", false},
      // Units that mean more, or otherwise, in one language than in the other.
      {"\\w{2}", false},
      {"\\D{3}", false},
      {"[^0-9]{2}", false},
      {"[!a]{1}", false},
      {"[\\d]{1}", false},
      {"[a-z-[aeiou]]{1}", false},
      {"[-a]{1}", false},
      {"[z-a]{1}", false},
      // Clauses left out by the bounds.
      {"\\d{1000000}", false},
      {"[a-z]{1,5000}", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern);
    const PatternTranslation translation = translatePatternExactly(c.pattern);
    EXPECT_EQ(translation.exact, c.exact);
    EXPECT_EQ(translation.clauses, TranslatePattern(c.pattern));
  }
}

}  // namespace
}  // namespace ostrel
