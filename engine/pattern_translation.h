#pragma once
// Translation of an XML Schema pattern facet into clauses of the pattern language (see
// like_pattern.h). The translation is heuristic: it knows counted digit (\d{n}), non-digit
// (\D{n}), word-character (\w{n}) and bracket-class ([...]{n}) pieces, alternatives split at
// "|", and drops what it does not know.

#include <string>
#include <string_view>
#include <vector>

namespace ostrel {

// Counts above this bound, and ranges giving more clauses than this, are forms the translation
// does not know: they yield no clause.
inline constexpr long kMaxPatternCount = 10000;
// The clauses of one pattern hold at most this many bytes of text together: an alternative whose
// clauses would go beyond it yields nothing.
inline constexpr std::size_t kMaxPatternClauseBytes = 1000000;

// The clauses of the pattern, in order; empty when nothing of it is understood. Never throws.
std::vector<std::string> TranslatePattern(std::string_view pattern);

// The clauses of TranslatePattern and whether they say exactly what the pattern accepts: every
// alternative (split at "|") is wholly made of pieces the translation knows, each a digit
// (\d) or a plain bracket class ([A-Z0-9], ranges and characters that mean the same in both
// languages) with a plain count ({n}; {n,m} for an alternative of one piece), and its clauses
// were all made. A value accepted by exact clauses is accepted by the pattern and the other
// way round, except that "#" takes the digits 0-9 only where \d takes every decimal digit
// of Unicode: a value that the pattern refuses never matches them. Never throws.
struct PatternTranslation {
  std::vector<std::string> clauses;
  bool exact = false;
};
PatternTranslation translatePatternExactly(std::string_view pattern);

}  // namespace ostrel
