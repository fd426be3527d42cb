#include "engine/pattern_translation.h"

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

}  // namespace

std::vector<std::string> TranslatePattern(std::string_view pattern) {
  std::vector<std::string> clauses;
  try {
    std::size_t budget = kMaxPatternClauseBytes;
    std::size_t start = 0;
    while (true) {
      std::size_t bar = pattern.find('|', start);
      std::string_view alternative = pattern.substr(
          start, bar == std::string_view::npos ? std::string_view::npos : bar - start);
      for (std::string& clause : translateAlternative(alternative, budget)) {
        budget -= clause.size();
        clauses.push_back(std::move(clause));
      }
      if (bar == std::string_view::npos) break;
      start = bar + 1;
    }
  } catch (...) {
    // Out of memory on a pathological pattern: what was translated so far stands.
  }
  return clauses;
}

}  // namespace ostrel
