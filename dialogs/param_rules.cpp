/*
 * Holds the text rules for parameters: recognising a date by its caption, testing a value against
 * LIKE patterns and wording the error message. The functions keep no state and do not call each
 * other.
 */
#include "dialogs/param_rules.h"

#include "engine/like_pattern.h"
#include "platform/text/unicode.h"

namespace ostrel::dialogs {

bool isDateCaption(std::string_view caption) {
  const std::u32string upper = text::toCodePoints(text::toUpper(caption));
  const std::u32string word = U"ДАТА";
  const std::size_t at = upper.find(word);
  // The first occurrence alone decides: "Дата рождения" passes, "Датация" does not, as a letter
  // follows the word.
  if (at == std::u32string::npos) return false;
  const std::size_t after = at + word.size();
  if (after == upper.size()) return true;
  const char32_t c = upper[after];
  const bool wordCharacter = (c >= U'0' && c <= U'9') || (c >= U'A' && c <= U'Z') ||
                             (c >= U'a' && c <= U'z') || (c >= U'А' && c <= U'Я');
  return !wordCharacter;
}

bool meetsRule(std::string_view text, const ValidationRule& rule) {
  // A single rule uses its first pattern only, and an empty one accepts any text. In a list one
  // match is enough.
  if (!rule.isList) {
    if (rule.patterns.empty() || rule.patterns.front().empty()) return true;
    return matchesLike(text, rule.patterns.front());
  }
  if (rule.patterns.empty()) return true;
  for (const std::string& pattern : rule.patterns)
    if (matchesLike(text, pattern)) return true;
  return false;
}

std::string invalidValueMessage(std::string_view labelText, std::string_view value) {
  std::string shown;
  if (value.empty())
    shown = "пустое значение";
  else if (value.find_first_not_of(' ') == std::string_view::npos)
    shown = "пробел";
  else
    shown = "\"" + std::string(value) + "\"";
  std::string message;
  if (!labelText.empty())
    message = "В \"" + std::string(labelText) + "\" в";
  else
    message = "В";
  // The message is joined inside the word: "В" + "ведено" gives "Введено", while a label gives "В
  // "Код" введено".
  message += "ведено недопустимое значение [" + shown + "]. Исправьте.";
  return message;
}

}  // namespace ostrel::dialogs
