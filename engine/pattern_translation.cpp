#include "engine/pattern_translation.h"

#include "platform/text/unicode.h"

#include <optional>

namespace ostrel {
namespace {

// One piece understood: the unit of one character and its count (lower == upper for a fixed
// count).
struct Piece {
  std::string unit;
  long lower = 0;
  long upper = 0;
  bool fixed = true;
};

// The leading decimal digits of the text as a number; 0 when there are none. Values beyond the
// count bound are clamped just above it, so they stay "too large".
long leadingNumber(std::string_view text) {
  long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + (c - '0');
    if (value > kMaxPatternCount) return kMaxPatternCount + 1;
  }
  return value;
}

bool startsWith(std::string_view text, std::string_view head) {
  return text.size() >= head.size() && text.substr(0, head.size()) == head;
}

// The unit and count of a piece, or nullopt for a form the translation does not know.
std::optional<Piece> readPiece(std::string_view piece) {
  if (piece.size() < 2 || piece.back() != '}') return std::nullopt;
  Piece result;
  if (piece.size() >= 4 && startsWith(piece, "\\d{")) {
    result.unit = "#";
  } else if (piece.size() >= 4 && startsWith(piece, "\\D{")) {
    result.unit = "[!0-9]";
  } else if (piece.size() >= 4 && startsWith(piece, "\\w{")) {
    result.unit = "?";
  } else if (piece.front() == '[' && piece.find('{') != std::string_view::npos) {
    result.unit = std::string(piece.substr(0, piece.find('{')));
  } else {
    return std::nullopt;
  }
  // The count text: after the first "{", without the piece's last character.
  std::size_t open = piece.find('{');
  std::string_view count = piece.substr(open + 1, piece.size() - open - 2);
  std::size_t comma = count.find(',');
  if (comma == std::string_view::npos) {
    result.lower = result.upper = leadingNumber(count);
  } else {
    result.fixed = false;
    result.lower = leadingNumber(count.substr(0, comma));
    result.upper = leadingNumber(count.substr(comma + 1));
  }
  // Counts beyond the bound are not a form the translation knows.
  if (result.lower > kMaxPatternCount || result.upper > kMaxPatternCount) return std::nullopt;
  return result;
}

std::string repeated(const std::string& unit, long count) {
  std::string text;
  text.reserve(unit.size() * static_cast<std::size_t>(count));
  for (long k = 0; k < count; ++k) text += unit;
  return text;
}

// The pieces of an alternative: cut after every "}" that is directly followed by "[".
std::vector<std::string_view> splitPieces(std::string_view alternative) {
  std::vector<std::string_view> pieces;
  std::size_t start = 0;
  for (std::size_t pos = alternative.find("}["); pos != std::string_view::npos;
       pos = alternative.find("}[", pos + 1)) {
    pieces.push_back(alternative.substr(start, pos + 1 - start));
    start = pos + 1;
  }
  pieces.push_back(alternative.substr(start));
  return pieces;
}

// The clauses of one alternative, within the byte budget left; empty when it yields none or
// would go beyond the budget.
std::vector<std::string> translateAlternative(std::string_view alternative, std::size_t budget) {
  std::vector<std::string> clauses;
  if (alternative.size() >= 2 && alternative.front() == '(' && alternative.back() == ')')
    alternative = alternative.substr(1, alternative.size() - 2);
  std::vector<std::string_view> pieces = splitPieces(alternative);

  if (pieces.size() == 1) {
    std::optional<Piece> piece = readPiece(pieces.front());
    if (!piece || piece->upper < piece->lower) return clauses;
    const long count = piece->upper - piece->lower + 1;
    if (count > kMaxPatternCount) return clauses;
    // Bytes of all clauses: unit size times the sum of lower..upper.
    const unsigned long long units = static_cast<unsigned long long>(piece->lower + piece->upper) *
                                     static_cast<unsigned long long>(count) / 2;
    if (units * piece->unit.size() > budget) return clauses;
    for (long k = piece->lower; k <= piece->upper; ++k) clauses.push_back(repeated(piece->unit, k));
    return clauses;
  }

  // Several pieces: a piece of a known form with a fixed count contributes its unit count times;
  // the others contribute nothing. The clause is the contributions in order, and it needs the
  // first and the last piece to contribute: an alternative whose first or last piece contributes
  // nothing yields no clause at all (its beginning or its end is unknown, so any clause made
  // of the rest would accept values that the pattern refuses, or refuse values it accepts).
  std::vector<std::optional<std::string>> contributions;
  std::size_t bytes = 0;
  for (std::string_view text : pieces) {
    std::optional<Piece> piece = readPiece(text);
    if (!piece || !piece->fixed) {
      contributions.emplace_back();
      continue;
    }
    bytes += piece->unit.size() * static_cast<std::size_t>(piece->lower);
    if (bytes > budget) return clauses;
    contributions.emplace_back(repeated(piece->unit, piece->lower));
  }
  if (!contributions.front() || !contributions.back()) return clauses;
  std::string clause;
  for (const auto& contribution : contributions)
    if (contribution) clause += *contribution;
  clauses.push_back(std::move(clause));
  return clauses;
}

bool allDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Whether a bracket class ("[...]") means in the pattern language what it means in an XML
// Schema expression: characters and ranges only, none of them special in either language
// (no escape, no nested or subtracted class, no negation by "^" or "!", "-" only between the
// two ends of a range in order).
bool isPlainClass(std::string_view unit) {
  if (unit.size() < 3 || unit.front() != '[' || unit.back() != ']') return false;
  const std::u32string inside = text::toCodePoints(unit.substr(1, unit.size() - 2));
  if (inside.empty() || inside.front() == U'^' || inside.front() == U'!') return false;
  for (std::size_t i = 0; i < inside.size(); ++i) {
    const char32_t c = inside[i];
    if (c == U'\\' || c == U'[' || c == U']' || c == U'-') return false;
    if (i + 1 < inside.size() && inside[i + 1] == U'-') {
      if (i + 2 >= inside.size()) return false;
      const char32_t last = inside[i + 2];
      if (last == U'\\' || last == U'[' || last == U']' || last == U'-' || last < c) return false;
      i += 2;
    }
  }
  return true;
}

// How many clauses the translation makes of an alternative that it renders exactly; nullopt
// for any other alternative.
std::optional<std::size_t> exactClauseCount(std::string_view alternative) {
  if (alternative.size() >= 2 && alternative.front() == '(' && alternative.back() == ')')
    alternative = alternative.substr(1, alternative.size() - 2);
  const std::vector<std::string_view> pieces = splitPieces(alternative);
  std::size_t count = 1;
  for (std::string_view piece : pieces) {
    const std::size_t open = piece.find('{');
    if (open == std::string_view::npos || piece.back() != '}') return std::nullopt;
    const std::string_view unit = piece.substr(0, open);
    if (unit != "\\d" && !isPlainClass(unit)) return std::nullopt;
    const std::string_view counts = piece.substr(open + 1, piece.size() - open - 2);
    const std::size_t comma = counts.find(',');
    if (comma == std::string_view::npos) {
      if (!allDigits(counts)) return std::nullopt;
      continue;
    }
    if (pieces.size() != 1) return std::nullopt;
    const std::string_view lower = counts.substr(0, comma);
    const std::string_view upper = counts.substr(comma + 1);
    if (!allDigits(lower) || !allDigits(upper)) return std::nullopt;
    const long from = leadingNumber(lower);
    const long to = leadingNumber(upper);
    if (to < from || to > kMaxPatternCount) return std::nullopt;
    count = static_cast<std::size_t>(to - from + 1);
  }
  return count;
}

// The clauses of all alternatives; exact when every alternative is rendered exactly.
PatternTranslation translate(std::string_view pattern) {
  PatternTranslation result;
  result.exact = true;
  try {
    std::size_t budget = kMaxPatternClauseBytes;
    std::size_t start = 0;
    while (true) {
      std::size_t bar = pattern.find('|', start);
      std::string_view alternative = pattern.substr(
          start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
      std::vector<std::string> clauses = translateAlternative(alternative, budget);
      const std::optional<std::size_t> expected = exactClauseCount(alternative);
      if (!expected || *expected != clauses.size()) result.exact = false;
      for (std::string& clause : clauses) {
        budget -= clause.size();
        result.clauses.push_back(std::move(clause));
      }
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  } catch (...) {
    // Out of memory on a pathological pattern: what was translated so far stands.
    result.exact = false;
  }
  return result;
}

}  // namespace

std::vector<std::string> TranslatePattern(std::string_view pattern) {
  return translate(pattern).clauses;
}

PatternTranslation translatePatternExactly(std::string_view pattern) { return translate(pattern); }

}  // namespace ostrel
