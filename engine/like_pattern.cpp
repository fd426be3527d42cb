#include "engine/like_pattern.h"

#include "platform/text/unicode.h"

#include <cstddef>
#include <string>

// Matching runs over code points. Every token but "*" matches exactly one character, so the
// classic greedy walk with one saved star position is exact and needs no deeper backtracking:
// on a mismatch the last "*" takes one more character and the walk resumes after it.
//
// Bracket lists: "[" opens a list that the first following "]" closes; "[!" opens a negated
// list. Inside a list, "a-z" is a range by character code (a reversed range matches nothing)
// and a "-" at the start or the end of the list is itself. "[]" is an empty list, which
// matches no character, and "[!]" matches any one character. A "[" without a closing "]"
// matches the character "[" itself, and the rest of the pattern goes on as usual.

namespace ostrel {
namespace {

bool isAscii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

template <class Char>
class Matcher {
public:
  Matcher(const Char* value, std::size_t valueSize, const Char* pattern, std::size_t patternSize)
      : m_value(value), m_valueSize(valueSize), m_pattern(pattern), m_patternSize(patternSize) {}

  bool run() const {
    std::size_t vi = 0;
    std::size_t pi = 0;
    std::size_t starPattern = npos;  // pattern position after the last "*"
    std::size_t starValue = 0;       // value position that this "*" has reached
    while (vi < m_valueSize) {
      if (pi < m_patternSize && m_pattern[pi] == Char('*')) {
        while (pi < m_patternSize && m_pattern[pi] == Char('*')) ++pi;
        if (pi == m_patternSize) return true;  // a final "*" takes the rest
        starPattern = pi;
        starValue = vi;
        continue;
      }
      std::size_t next = 0;
      if (pi < m_patternSize && matchOne(pi, m_value[vi], next)) {
        ++vi;
        pi = next;
        continue;
      }
      if (starPattern == npos) return false;
      vi = ++starValue;
      pi = starPattern;
    }
    while (pi < m_patternSize && m_pattern[pi] == Char('*')) ++pi;
    return pi == m_patternSize;
  }

private:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  // Whether the token at pi (not "*") matches c; next is the position after the token.
  bool matchOne(std::size_t pi, Char c, std::size_t& next) const {
    const Char p = m_pattern[pi];
    next = pi + 1;
    if (p == Char('?')) return true;
    if (p == Char('#')) return c >= Char('0') && c <= Char('9');
    if (p != Char('[')) return p == c;

    std::size_t start = pi + 1;
    bool negated = false;
    if (start < m_patternSize && m_pattern[start] == Char('!')) {
      negated = true;
      ++start;
    }
    std::size_t close = start;
    while (close < m_patternSize && m_pattern[close] != Char(']')) ++close;
    if (close == m_patternSize) return c == Char('[');  // unterminated: a plain "["

    next = close + 1;
    bool inList = false;
    for (std::size_t i = start; i < close && !inList; ++i) {
      const Char first = m_pattern[i];
      if (i + 2 < close && m_pattern[i + 1] == Char('-')) {
        const Char last = m_pattern[i + 2];
        inList = first <= c && c <= last;
        i += 2;
      } else {
        inList = first == c;
      }
    }
    return inList != negated;
  }

  const Char* m_value;
  std::size_t m_valueSize;
  const Char* m_pattern;
  std::size_t m_patternSize;
};

bool matchBytes(std::string_view value, std::string_view pattern) {
  // Byte compare on unsigned bytes, so that ranges order by code.
  const auto* v = reinterpret_cast<const unsigned char*>(value.data());
  const auto* p = reinterpret_cast<const unsigned char*>(pattern.data());
  return Matcher<unsigned char>(v, value.size(), p, pattern.size()).run();
}

bool matchCodePoints(std::u32string_view value, std::u32string_view pattern) {
  return Matcher<char32_t>(value.data(), value.size(), pattern.data(), pattern.size()).run();
}

// Whether a token outside the lists, which must match a character of its own, is beyond ASCII.
bool needsNonAscii(std::u32string_view p) {
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char32_t c = p[i];
    if (c == U'*' || c == U'?' || c == U'#') continue;
    if (c == U'[') {
      std::size_t close = i + 1;
      if (close < p.size() && p[close] == U'!') ++close;
      while (close < p.size() && p[close] != U']') ++close;
      if (close < p.size()) i = close;  // an unterminated "[" is itself
      continue;
    }
    if (c >= 0x80) return true;
  }
  return false;
}

}  // namespace

bool matchesLike(std::string_view value, std::string_view pattern) {
  if (isAscii(value) && isAscii(pattern)) return matchBytes(value, pattern);
  return matchCodePoints(text::toCodePoints(value), text::toCodePoints(pattern));
}

LikePattern::LikePattern(std::string_view pattern)
    : m_pattern(pattern), m_codePoints(text::toCodePoints(pattern)), m_ascii(isAscii(pattern)) {
  m_needsNonAscii = needsNonAscii(m_codePoints);
}

bool LikePattern::matches(std::string_view value) const {
  if (isAscii(value)) {
    if (m_ascii) return matchBytes(value, m_pattern);
    if (m_needsNonAscii) return false;
  }
  return matchCodePoints(text::toCodePoints(value), m_codePoints);
}

}  // namespace ostrel
